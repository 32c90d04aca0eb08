// The four image libraries (libewf, libvhdi, libvmdk, libqcow) share one shape: an opaque
// handle, an error object, a positional read, close and free. This wraps that shape once: an
// owning handle, the library's error text, and a BlockDevice over a few handles of the same
// image, each serving one read at a time (the libraries keep a current offset and caches
// inside a handle), so that several threads read at once.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/block_device.h"

namespace vellumar::image_library {

template <typename Handle, typename Error>
struct Api {
  ssize_t (*read)(Handle*, void*, size_t, off64_t, Error**);
  int (*close)(Handle*, Error**);
  int (*release)(Handle**, Error**);
  int (*backtraceSprint)(Error*, char*, size_t);
  void (*releaseError)(Error**);
};

// The library's text of an error, which is freed; "" when there is none. The libraries chain
// one line per function from the cause outwards ("libqcow_cluster_table_read: unable to read
// cluster table at offset: …"); the first line, without its function name, is the cause.
template <typename Handle, typename Error>
std::string TakeErrorText(const Api<Handle, Error>& api, Error*& error) {
  if (!error) return {};
  std::string text(4096, '\0');
  if (api.backtraceSprint(error, text.data(), text.size()) < 0) text = "unknown error";
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  api.releaseError(&error);
  text = text.substr(0, text.find_first_of("\r\n"));
  if (const auto colon = text.find(": "); colon != std::string::npos && text.find(' ') > colon)
    text = text.substr(colon + 2);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown error" : text;
}

// A handle that is closed (when opened) and freed on destruction.
template <typename Handle, typename Error>
class Owned {
 public:
  Owned(const Api<Handle, Error>& api, Handle* handle) : api_(api), handle_(handle) {}
  ~Owned() {
    Error* error = nullptr;
    if (opened_) api_.close(handle_, &error);
    if (error) api_.releaseError(&error);
    api_.release(&handle_, &error);
    if (error) api_.releaseError(&error);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Handle* get() const { return handle_; }
  void MarkOpened() { opened_ = true; }

 private:
  const Api<Handle, Error>& api_;
  Handle* handle_;
  bool opened_ = false;
};

// Whether any byte of a range is one the image cannot vouch for: a damaged chunk, data past
// the end of a file cut short. Called before the read (libqcow reads past its buffer on a
// cluster the end of the file cuts) and after it (damage the library found while reading),
// by one reader at a time.
using UnreadableCheck = std::function<bool(uint64_t offset, uint64_t length)>;

// One way into the image: a handle with its parents, and what tells its unreadable bytes.
template <typename Handle, typename Error>
struct Slot {
  std::vector<std::unique_ptr<Owned<Handle, Error>>> handles;  // front() is read; then its parents
  UnreadableCheck unreadable;
};

// Opens one more slot over the same files; nullopt when it cannot (the reads then share the
// slots there are).
template <typename Handle, typename Error>
using SlotOpener = std::function<std::optional<Slot<Handle, Error>>()>;

// Slots a device opens at most: as many reads at once.
inline constexpr std::size_t kMaxSlots = 4;

template <typename Handle, typename Error>
class Device : public BlockDevice {
 public:
  using Handles = std::vector<std::unique_ptr<Owned<Handle, Error>>>;
  Device(const Api<Handle, Error>& api, Slot<Handle, Error> first, uint64_t size, std::string path,
         SlotOpener<Handle, Error> more = {})
      : api_(api), size_(size), path_(std::move(path)), more_(std::move(more)) {
    slots_.push_back(std::make_unique<Slot<Handle, Error>>(std::move(first)));
    free_.push_back(slots_.front().get());
  }
  ~Device() override {
    // A child before its parents.
    for (auto& slot : slots_)
      for (auto& h : slot->handles) h.reset();
  }

  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
    if (offset >= size_) return 0;
    const uint64_t want = std::min<uint64_t>(out.size(), size_ - offset);
    Slot<Handle, Error>* slot = Acquire();
    const int64_t got = Read(*slot, offset, out.first(want));
    Release(slot);
    return got;
  }
  uint64_t Size() const override { return size_; }
  const std::string& Path() const override { return path_; }

 private:
  int64_t Read(Slot<Handle, Error>& slot, uint64_t offset, std::span<std::byte> out) const {
    if (slot.unreadable && slot.unreadable(offset, out.size())) return -1;
    Handle* handle = slot.handles.front()->get();
    Error* error = nullptr;
    uint64_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          api_.read(handle, out.data() + done, out.size() - done, static_cast<off64_t>(offset + done), &error);
      // Inside the disk a short read is an error too: the caller would take it for the end.
      if (n <= 0) {
        if (error) api_.releaseError(&error);
        return -1;
      }
      done += static_cast<uint64_t>(n);
    }
    if (slot.unreadable && slot.unreadable(offset, done)) return -1;
    return static_cast<int64_t>(done);
  }

  // A free slot; when every one is busy, a new one while there may be more, else the next
  // one released.
  Slot<Handle, Error>* Acquire() const {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!free_.empty()) {
        Slot<Handle, Error>* slot = free_.back();
        free_.pop_back();
        return slot;
      }
      if (more_ && !opening_ && slots_.size() < kMaxSlots) {
        opening_ = true;
        lock.unlock();
        std::optional<Slot<Handle, Error>> opened = more_();
        lock.lock();
        opening_ = false;
        changed_.notify_all();
        if (!opened) {
          more_ = nullptr;
          continue;
        }
        slots_.push_back(std::make_unique<Slot<Handle, Error>>(std::move(*opened)));
        return slots_.back().get();
      }
      changed_.wait(lock);
    }
  }
  void Release(Slot<Handle, Error>* slot) const {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(slot);
    }
    changed_.notify_one();
  }

  const Api<Handle, Error>& api_;
  uint64_t size_;
  std::string path_;
  mutable SlotOpener<Handle, Error> more_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::vector<std::unique_ptr<Slot<Handle, Error>>> slots_;
  mutable std::vector<Slot<Handle, Error>*> free_;
  mutable bool opening_ = false;
};

// The calls that open one file of a format whose images may name a parent image.
template <typename Handle, typename Error>
struct ChainApi {
  int (*initialize)(Handle**, Error**);
  int (*open)(Handle*, const char*, int, Error**);
  int readAccess;
  int (*parentNameSize)(Handle*, size_t*, Error**);
  int (*parentName)(Handle*, uint8_t*, size_t, Error**);
  int (*setParent)(Handle*, Handle*, Error**);
};

// Opens path and every parent it names, each linked to its child. handles.front() is the
// image named; files receives the parents' paths. False with the reason in error.
template <typename Handle, typename Error>
bool OpenChain(const Api<Handle, Error>& api, const ChainApi<Handle, Error>& chain, const std::string& path,
               typename Device<Handle, Error>::Handles& handles, std::vector<std::string>& files, std::string& error,
               int maxDepth, std::string (*resolve)(const std::string&, const std::string&)) {
  Error* libError = nullptr;
  std::string current = path;
  for (int depth = 0;; ++depth) {
    Handle* raw = nullptr;
    if (chain.initialize(&raw, &libError) != 1) {
      error = TakeErrorText(api, libError);
      return false;
    }
    handles.push_back(std::make_unique<Owned<Handle, Error>>(api, raw));
    if (chain.open(raw, current.c_str(), chain.readAccess, &libError) != 1) {
      error = (depth ? "parent image " + current + ": " : "") + TakeErrorText(api, libError);
      return false;
    }
    handles.back()->MarkOpened();
    if (depth > 0 && chain.setParent(handles[handles.size() - 2]->get(), raw, &libError) != 1) {
      error = "parent image " + current + ": " + TakeErrorText(api, libError);
      return false;
    }
    size_t size = 0;
    const int has = chain.parentNameSize(raw, &size, &libError);
    if (has < 0) {
      error = TakeErrorText(api, libError);
      return false;
    }
    if (has == 0 || size <= 1) return true;
    std::string name(size, '\0');
    if (chain.parentName(raw, reinterpret_cast<uint8_t*>(name.data()), size, &libError) != 1) {
      error = TakeErrorText(api, libError);
      return false;
    }
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    if (depth + 1 >= maxDepth) {
      error = "more than " + std::to_string(maxDepth) + " parent images: a loop";
      return false;
    }
    const std::string parent = resolve(current, name);
    if (parent.empty()) {
      error = "parent image " + name + " not found";
      return false;
    }
    files.push_back(parent);
    current = parent;
  }
}

// The slot of an image and its parents (OpenChain), with the check that checkFor makes for
// it (may be null); and the opener of further slots over the same chain.
template <typename Handle, typename Error>
struct ChainSlot {
  std::optional<Slot<Handle, Error>> slot;  // nullopt: error says why
  std::vector<std::string> files;           // the parents' paths
  std::string error;
  SlotOpener<Handle, Error> more;
};

template <typename Handle, typename Error>
ChainSlot<Handle, Error> OpenChainSlot(const Api<Handle, Error>& api, const ChainApi<Handle, Error>& chain,
                                       const std::string& path, int maxDepth,
                                       std::string (*resolve)(const std::string&, const std::string&),
                                       UnreadableCheck (*checkFor)(const std::string& path,
                                                                   const std::vector<std::string>& parents) = nullptr) {
  ChainSlot<Handle, Error> opened;
  Slot<Handle, Error> slot;
  if (!OpenChain(api, chain, path, slot.handles, opened.files, opened.error, maxDepth, resolve)) return opened;
  if (checkFor) slot.unreadable = checkFor(path, opened.files);
  opened.slot = std::move(slot);
  opened.more = [&api, &chain, path, maxDepth, resolve, checkFor]() {
    return OpenChainSlot(api, chain, path, maxDepth, resolve, checkFor).slot;
  };
  return opened;
}

}  // namespace vellumar::image_library
