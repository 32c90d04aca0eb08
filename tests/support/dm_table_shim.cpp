// A stand-in for the device-mapper library, preloaded into ldmtool where the kernel has no
// device-mapper: `ldmtool create` then prints the table of every device it would create,
// one line per target: "table NAME: START SIZE TYPE PARAMS", instead of creating it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Task {
  char name[256];
};

// An empty device list: no device exists yet.
struct Names {
  uint64_t dev = 0;
  uint32_t next = 0;
  char name[1] = {};
} noNames;

}  // namespace

extern "C" {
void* dm_task_create(int) { return std::calloc(1, sizeof(Task)); }
void dm_task_destroy(void* t) { std::free(t); }
int dm_task_set_name(void* t, const char* name) {
  std::snprintf(static_cast<Task*>(t)->name, sizeof(Task::name), "%s", name);
  return 1;
}
int dm_task_set_uuid(void*, const char*) { return 1; }
int dm_task_set_major(void*, int) { return 1; }
int dm_task_set_minor(void*, int) { return 1; }
int dm_task_set_cookie(void*, uint32_t* cookie, uint16_t) {
  *cookie = 1;
  return 1;
}
int dm_task_add_target(void* t, uint64_t start, uint64_t size, const char* type, const char* params) {
  std::printf("table %s: %llu %llu %s %s\n", static_cast<Task*>(t)->name, static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(size), type, params);
  return 1;
}
int dm_task_run(void*) { return 1; }
void* dm_task_get_names(void*) { return &noNames; }
char* dm_task_get_name_mangled(void* t) { return strdup(static_cast<Task*>(t)->name); }
int dm_task_retry_remove(void*) { return 1; }
void* dm_tree_create() { return std::calloc(1, 1); }
void dm_tree_free(void* tree) { std::free(tree); }
int dm_tree_add_dev(void*, uint32_t, uint32_t) { return 1; }
void* dm_tree_find_node_by_uuid(void*, const char*) { return nullptr; }
int dm_udev_create_cookie(uint32_t* cookie) {
  *cookie = 1;
  return 1;
}
int dm_udev_wait(uint32_t) { return 1; }
}
