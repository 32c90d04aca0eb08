/*
 * Copies a file's bytes from the volume to a sink in file order, either along its FAT chain or
 * across consecutive clusters. Both ways first refuse a data cluster that is not usable, then hand
 * one piece after another to Deliver, and at the end report whatever is left up to the recorded
 * size as unreadable. Unless the sink stops the copy, the whole size is therefore accounted for.
 * NodeReadResult gathers the unreadable byte count, the stop flag and the reason along the way.
 */
#include "fat/fat_reader.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vellumar::fat {

namespace {

// Bounds the buffer; a chain run may pass it by less than one cluster, since runs grow by whole
// clusters.
constexpr uint64_t kPieceBytes = 4 << 20;

// A read that succeeds but comes back short, or with missing bytes, does not count as whole.
bool Clean(const ReadOutcome& outcome, uint64_t length) {
  return outcome.ok && outcome.missingBytes == 0 && outcome.bytesRead == length;
}

// Reads length bytes at a volume offset and delivers them at a file offset. A piece that does
// not read whole is read again one cluster (clusterBytes) at a time: the clusters that read
// are delivered, the others reported unreadable. False when the sink asked to stop.
bool Deliver(const VolumeView& view, uint64_t volumeOffset, uint64_t fileOffset, uint64_t length, uint64_t clusterBytes,
             std::vector<std::byte>& buffer, ByteSink& sink, NodeReadResult& result) {
  if (sink.FromVolume(fileOffset, volumeOffset, length)) return true;  // the sink has them
  buffer.resize(length);
  const bool whole = Clean(view.Read(volumeOffset, buffer), length);
  // After a whole read the loop runs once. Otherwise 10000 bytes with 4096-byte clusters are
  // retried as 4096, 4096 and 1808, so one bad cluster does not cost its neighbours.
  const uint64_t step = whole || clusterBytes == 0 ? length : clusterBytes;
  for (uint64_t at = 0; at < length; at += step) {
    const uint64_t n = std::min(step, length - at);
    const std::span<std::byte> piece = std::span(buffer).subspan(at, n);
    if (whole || Clean(view.Read(volumeOffset + at, piece), n)) {
      if (!sink.Write(fileOffset + at, piece)) {
        result.stopped = true;
        return false;
      }
    } else {
      sink.Unreadable(fileOffset + at, n);
      result.unreadableBytes += n;
    }
  }
  return true;
}

void Missing(uint64_t offset, uint64_t length, ByteSink& sink, NodeReadResult& result) {
  if (length == 0) return;
  sink.Unreadable(offset, length);
  result.unreadableBytes += length;
}

}  // namespace

NodeReadResult WriteFatChain(const VolumeView& view, const FatGeometry& geometry, const FatTable& table,
                             const FatNode& record, ByteSink& sink) {
  NodeReadResult result;
  const uint64_t size = record.size;
  const uint64_t clusterBytes = geometry.ClusterBytes();
  uint32_t cluster = record.dataCluster;
  if (!geometry.Usable(cluster)) {
    Missing(0, size, sink, result);
    // Only a bad first cluster clears ok; a chain that ends early just gets a reason and its
    // missing bytes.
    result.ok = false;
    result.reason = "first cluster outside the volume";
    return result;
  }
  std::unordered_set<uint32_t> seen;
  std::vector<std::byte> buffer;
  uint64_t written = 0;
  // The insert both tests and marks the cluster: one met a second time ends the walk, so a looping
  // chain cannot run on.
  while (written < size && cluster != 0 && seen.insert(cluster).second) {
    // A run of consecutive clusters is read at once.
    uint32_t count = 1;
    uint32_t last = cluster;
    // With 4096-byte clusters, 10000 bytes left and the chain 5, 6, 7, the run grows to three
    // clusters and the length below is cut to 10000.
    while (uint64_t{count} * clusterBytes < std::min(size - written, kPieceBytes)) {
      const uint32_t next = table.Next(last);
      // The adjacency test must come first: a next cluster that is not adjacent has to stay
      // unmarked, or the outer loop would take it for a loop and stop.
      if (next != last + 1 || !seen.insert(next).second) break;
      last = next;
      ++count;
    }
    const uint64_t length = std::min(size - written, uint64_t{count} * clusterBytes);
    if (!Deliver(view, geometry.ClusterOffset(cluster), written, length, clusterBytes, buffer, sink, result))
      return result;
    written += length;
    cluster = table.Next(last);
  }
  if (written < size) {
    Missing(written, size - written, sink, result);
    result.reason = "the FAT chain ends before the file's size";
  }
  return result;
}

NodeReadResult WriteFatContiguous(const VolumeView& view, const FatGeometry& geometry, const FatNode& record,
                                  ByteSink& sink) {
  NodeReadResult result;
  const uint64_t size = record.size;
  if (!geometry.Usable(record.dataCluster)) {
    Missing(0, size, sink, result);
    result.ok = false;
    result.reason = "first cluster outside the volume";
    return result;
  }
  // Clusters from the data cluster up to the last one of the volume.
  const uint64_t available = uint64_t{geometry.clusterLimit - record.dataCluster} * geometry.ClusterBytes();
  // The limit is one past the last cluster, so data cluster 98 with limit 100 leaves two clusters.
  // The subtraction is unsigned and relies on the Usable check above.
  const uint64_t readable = std::min(size, available);
  std::vector<std::byte> buffer;
  for (uint64_t done = 0; done < readable;) {
    const uint64_t length = std::min(readable - done, kPieceBytes);
    if (!Deliver(view, geometry.ClusterOffset(record.dataCluster) + done, done, length, geometry.ClusterBytes(), buffer,
                 sink, result))
      return result;
    done += length;
  }
  if (readable < size) {
    Missing(readable, size - readable, sink, result);
    result.reason = "the file runs past the last cluster of the volume";
  }
  return result;
}

}  // namespace vellumar::fat
