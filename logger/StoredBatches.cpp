/*
 * Keeps batches that could not be delivered as files named "<time>_<id>" in the key's failed-logs
 * folder. BatchPath builds each file's path, and StoreBatch, DeleteStoredBatch and
 * StoredBatchExists each act on one file. StoredBatchNames lists the folder, and StoredBatchReload
 * walks that list to put a single file back into a RecordQueue's batches. When FailedLogsFolder
 * gives an empty path, the functions do nothing, report no file, or count zero.
 */
#include "logger/StoredBatches.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "logger/FindHandle.h"
#include "logger/LogQueue.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

namespace {

std::wstring BatchFileName(int64_t time, const std::string& id) {
  return std::to_wstring(time) + L"_" + AnsiToWide(id);
}

std::wstring BatchPath(const std::string& key, int64_t time, const std::string& id) {
  const std::wstring folder = FailedLogsFolder(key);
  return folder.empty() ? std::wstring() : folder + L"\\" + BatchFileName(time, id);
}

bool IsQueued(const RecordQueue& queue, int64_t time, const std::string& id) {
  return std::any_of(queue.batches.begin(), queue.batches.end(),
                     [&](const BatchEntry& entry) { return entry.time == time && entry.id == id; });
}

}  // namespace

std::vector<std::wstring> StoredBatchNames(const std::string& key) {
  std::vector<std::wstring> names;
  const std::wstring folder = FailedLogsFolder(key);
  if (folder.empty()) return names;
  WIN32_FIND_DATAW data{};
  // The "*.*" pattern matches every entry in the folder, subfolders included; unique_find closes
  // the search handle on every return path.
  unique_find find(FindFirstFileW((folder + L"\\*.*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring name = data.cFileName;
    // The "." and ".." entries are skipped, so an empty folder gives an empty list.
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  // Names sort as strings, character by character, so times of equal digit count come out in time
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

int32_t CountStoredBatches(const std::string& key) { return static_cast<int32_t>(StoredBatchNames(key).size()); }

bool StoredBatchExists(const std::string& key, int64_t time, const std::string& id) {
  const std::wstring path = BatchPath(key, time, id);
  return !path.empty() && PathFileExistsW(path.c_str());
}

void DeleteStoredBatch(const std::string& key, int64_t time, const std::string& id) {
  const std::wstring path = BatchPath(key, time, id);
  if (!path.empty()) DeleteFileW(path.c_str());
}

void StoreBatch(const std::string& key, int64_t time, const std::string& id, const std::string& body) {
  const std::wstring path = BatchPath(key, time, id);
  if (!path.empty()) WriteTextFile(path, body);
}

bool StoredBatchReload(RecordQueue& queue) {
  const std::string key = queue.BatchKey();
  const std::wstring folder = FailedLogsFolder(key);
  for (const std::wstring& name : StoredBatchNames(key)) {
    const std::wstring path = folder + L"\\" + name;
    // Only the first underscore splits the name, so an id that holds underscores stays whole:
    // "170_a_b" gives time "170" and id "a_b". A name that starts with "_" has an empty time text,
    // which all_of accepts, and it loads with time 0.
    const size_t separator = name.find(L'_');
    const std::string timeText = separator == std::wstring::npos ? std::string() : WideToNarrow(name.substr(0, separator));
    const bool digitsOnly = std::all_of(timeText.begin(), timeText.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (separator == std::wstring::npos || !digitsOnly) {
      DeleteFileW(path.c_str());
      // After deleting a malformed file the call stops, so any valid files after it wait for the
      // next call.
      return false;
    }
    BatchEntry entry;
    entry.time = atoll(timeText.c_str());
    entry.id = WideToNarrow(name.substr(separator + 1));
    // Already brought back and waiting: bringing it again would send it twice.
    if (IsQueued(queue, entry.time, entry.id)) continue;
    entry.body = ReadWholeFile(path);
    queue.batches.push_back(std::move(entry));
    // Each call brings back at most one batch.
    return true;
  }
  return false;
}

}  // namespace plovra::logger
