#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"Vellumar: data recovery for XFS, FAT and NTFS disks and images"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
