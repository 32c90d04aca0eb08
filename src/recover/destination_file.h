// Output files and folders of a save, made relative to open folder handles: every folder
// below the destination is entered through its descriptor, never through a path and never
// through a link, so that nothing moved or replaced in the destination while a save runs can
// redirect a write. Files are created exclusively, never replacing anything; a name already
// taken gets the next name of the naming sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vellumar {

// An open folder of the destination; closed when the last holder lets go.
class DestinationFolder {
 public:
  ~DestinationFolder();
  DestinationFolder(const DestinationFolder&) = delete;
  DestinationFolder& operator=(const DestinationFolder&) = delete;

  // The destination folder chosen by the operator, created with its missing parents (its
  // own path may pass through links: it is the operator's choice). nullptr when it cannot
  // be made or opened; errno tells why.
  static std::shared_ptr<DestinationFolder> OpenRoot(const std::string& path);

  // The folder name (one component) inside this one: created, or entered when it is a
  // folder already; nullptr (errno set) when it cannot be made or is a link or no folder.
  std::shared_ptr<DestinationFolder> MakeChild(const std::string& name) const;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // for reports only, never opened again
  // True when a file created here with these permission bits has exactly them: the
  // process's creation mask (as it was when the destination was opened) clears none of
  // them and the folder has no default ACL.
  bool GivesPermissions(uint16_t permissions) const;
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // Runs on the folder's descriptor when the last holder lets go, after everything made in
  // it (the place for its times and permission bits, which those would change).
  void OnClose(std::function<void(int fd)> last) { onClose_ = std::move(last); }

 private:
  DestinationFolder(int fd, std::string path, uint16_t creationMask);
  int fd_;
  std::string path_;
  uint16_t creationMask_;
  bool defaultAcl_;
  std::function<void(int fd)> onClose_;
};

// An output file created exclusively; closed when destroyed.
class DestinationFile {
 public:
  DestinationFile() = default;
  ~DestinationFile();
  DestinationFile(DestinationFile&& other) noexcept;
  DestinationFile& operator=(DestinationFile&& other) noexcept;
  DestinationFile(const DestinationFile&) = delete;
  DestinationFile& operator=(const DestinationFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }  // the name created in its folder
  const std::string& path() const { return path_; }  // the same, with the folder's path
  bool IsOpen() const { return fd_ >= 0; }
  bool Close();  // false when the close reported an error
  // Removes the file made (closing it first).
  void Remove();

 private:
  friend bool OpenDestinationFile(DestinationFile& file, std::shared_ptr<DestinationFolder> folder,
                                  const std::string& name, uint16_t permissions);
  int fd_ = -1;
  std::shared_ptr<DestinationFolder> folder_;
  std::string name_;
  std::string path_;
};

// Creates name in folder, or the first free name of the sequence a.txt, a.txt0.txt,
// a.txt1.txt … (data, data0, data1 …), exclusively and without following a link, with the
// permission bits given (as far as the creation mask and the folder's ACL let them through).
bool OpenDestinationFile(DestinationFile& file, std::shared_ptr<DestinationFolder> folder, const std::string& name,
                         uint16_t permissions = 0644);

// Creates a symbolic link name (or the next free name of the same sequence) in folder
// without replacing anything; chosen receives the name made.
bool CreateDestinationLink(const DestinationFolder& folder, const std::string& name, const std::string& target,
                           std::string* chosen = nullptr);

// Makes name (or the next free name of the same sequence) in folder a hard link to the file
// existing in existingFolder, never following a link; chosen receives the name made. False
// (errno set) where the destination has no hard links: the caller copies instead.
bool CreateDestinationHardLink(const DestinationFolder& existingFolder, const std::string& existing,
                               const DestinationFolder& folder, const std::string& name, std::string* chosen = nullptr);

// Creates every missing folder of path; true when path is a folder afterwards.
bool CreateDirectoryPath(const std::string& path);

}  // namespace vellumar
