// What a disk image file is: its container format and, for evidence formats, what the
// acquisition stored beside the data.
#pragma once

#include <string>
#include <vector>

namespace vellumar {

enum class ImageFormat { kRaw, kEwf, kVhd, kVhdx, kVmdk, kQcow2 };

struct ImageInfo {
  ImageFormat format = ImageFormat::kRaw;
  std::string variant;             // "fixed", "dynamic", "differencing", "monolithic sparse", …
  std::vector<std::string> files;  // every file read besides the one named: segments, extents, parents
  std::string damage;              // what the format found wrong on opening: "" when nothing
  // EWF: the stored hashes and the header values of the acquisition, in the order shown.
  struct Value {
    std::string key;    // "md5", "sha1", "caseNumber", "notes", …: the --json name
    std::string label;  // "MD5", "SHA1", "Case number", "Notes", …: the disk list's caption
    std::string value;
  };
  std::vector<Value> acquisition;
};

// "raw", "ewf", "vhd", "vhdx", "vmdk", "qcow2": the text of --json and of the disk list.
const char* ImageFormatText(ImageFormat format);

// The caption of ImageInfo::files: "Segment files" (EWF), "Extent files" (VMDK), "Parent
// images" (VHD, VHDX, QCOW2).
const char* ImageFilesCaption(ImageFormat format);

}  // namespace vellumar
