// Batches that could not be delivered, kept as files "<time>_<id>" in the key's "failedlogs"
// folder and brought back one at a time after a delivery. A batch is sent at most twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovra::logger {

class RecordQueue;

constexpr int32_t kMaxStoredBatches = 2048;

int32_t CountStoredBatches(const std::string& key);
bool StoredBatchExists(const std::string& key, int64_t time, const std::string& id);
void DeleteStoredBatch(const std::string& key, int64_t time, const std::string& id);
void StoreBatch(const std::string& key, int64_t time, const std::string& id, const std::string& body);
// Folder entries in name order (so the oldest batch comes first).
std::vector<std::wstring> StoredBatchNames(const std::string& key);
// Brings the oldest stored batch that is not already queued back to the queue's batches.
// A file whose name is not "<digits>_<id>" is deleted and gives false.
bool StoredBatchReload(RecordQueue& queue);

}  // namespace plovra::logger
