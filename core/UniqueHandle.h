// Owners for Win32 handles and other resources that need a matching release call.
//
// One template, one traits struct per kind of resource. Destructors keep the thread's last
// error, so an owner going out of scope never hides the error of the call that failed.
//
//   vt::unique_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
//   if (!event) return VtHresultFromLastError();
//   vt::unique_view view(MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
//   auto undo = vt::scope_exit([&] { RevertToSelf(); });
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <utility>

namespace vt {

template <typename Traits>
class unique_any {
 public:
  using pointer = typename Traits::pointer;

  unique_any() noexcept = default;
  explicit unique_any(pointer value) noexcept : value_(value) {}
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  unique_any(unique_any&& other) noexcept : value_(other.release()) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~unique_any() { reset(); }

  pointer get() const noexcept { return value_; }
  bool is_valid() const noexcept { return value_ != Traits::invalid(); }
  explicit operator bool() const noexcept { return is_valid(); }

  pointer release() noexcept { return std::exchange(value_, Traits::invalid()); }

  void reset(pointer value = Traits::invalid()) noexcept {
    pointer old = std::exchange(value_, value);
    if (old != Traits::invalid()) {
      const DWORD lastError = GetLastError();
      Traits::close(old);
      SetLastError(lastError);
    }
  }

  // For out-parameters: releases what is held and hands out the slot.
  pointer* put() noexcept {
    reset();
    return &value_;
  }

 private:
  pointer value_ = Traits::invalid();
};

namespace traits {
template <typename T, auto Close, T Invalid = T{}>
struct simple {
  using pointer = T;
  static constexpr pointer invalid() noexcept { return Invalid; }
  static void close(pointer value) noexcept { Close(value); }
};

struct file {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer value) noexcept { CloseHandle(value); }
};

struct view {
  using pointer = void*;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { UnmapViewOfFile(value); }
};

struct registry_key {
  using pointer = HKEY;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { RegCloseKey(value); }
};

struct module {
  using pointer = HMODULE;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { FreeLibrary(value); }
};

struct service {
  using pointer = SC_HANDLE;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { CloseServiceHandle(value); }
};

struct event_source {
  using pointer = HANDLE;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { DeregisterEventSource(value); }
};

struct local_memory {
  using pointer = void*;
  static constexpr pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { LocalFree(value); }
};
}  // namespace traits

// Kernel objects whose "none" is null (events, mutexes, sections, threads, processes).
using unique_handle = unique_any<traits::simple<HANDLE, CloseHandle>>;
// Files, mailslots and pipes, whose "none" is INVALID_HANDLE_VALUE.
using unique_file = unique_any<traits::file>;
using unique_view = unique_any<traits::view>;
using unique_hkey = unique_any<traits::registry_key>;
using unique_hmodule = unique_any<traits::module>;
using unique_sc_handle = unique_any<traits::service>;
using unique_hlocal = unique_any<traits::local_memory>;
// Event log sources from RegisterEventSourceW.
using unique_event_source = unique_any<traits::event_source>;

// Runs a callable when the scope ends, unless released.
template <typename F>
class scope_exit_t {
 public:
  explicit scope_exit_t(F&& f) noexcept : f_(std::move(f)) {}
  scope_exit_t(const scope_exit_t&) = delete;
  scope_exit_t& operator=(const scope_exit_t&) = delete;
  ~scope_exit_t() {
    if (armed_) f_();
  }
  void release() noexcept { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

template <typename F>
[[nodiscard]] scope_exit_t<F> scope_exit(F&& f) noexcept {
  return scope_exit_t<F>(std::forward<F>(f));
}

}  // namespace vt
