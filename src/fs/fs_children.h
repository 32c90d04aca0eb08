// A folder's nodes: a ring of the nodes themselves, linked through their FsSiblingLinks, each
// node a block of the node pool. It offers what the trees use of std::list (iteration both
// ways, insertion anywhere, erase and splice of one node, references that stay valid) at 16
// bytes per folder and per node instead of 24 and 16, and releases a subtree of any depth
// without recursion. The members that touch a node are defined after FsNode in fs_node.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vellumar {

struct FsNode;

// A node's place in its folder's ring. Copies and moves of a node are not linked anywhere.
class FsSiblingLinks {
 public:
  FsSiblingLinks() = default;
  FsSiblingLinks(const FsSiblingLinks&) noexcept {}
  FsSiblingLinks& operator=(const FsSiblingLinks&) noexcept { return *this; }

 private:
  friend class FsChildren;
  FsNode* prev_ = nullptr;
  FsNode* next_ = nullptr;
};

class FsChildren {
  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = FsNode;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const FsNode*, FsNode*>;
    using reference = std::conditional_t<kConst, const FsNode&, FsNode&>;

    Iterator() = default;
    template <bool kOther, typename = std::enable_if_t<kConst && !kOther>>
    Iterator(const Iterator<kOther>& other) : node_(other.node_), list_(other.list_) {}  // NOLINT(google-explicit-constructor)

    reference operator*() const { return *node_; }
    pointer operator->() const { return node_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    Iterator& operator--();
    Iterator operator--(int) {
      Iterator was = *this;
      --*this;
      return was;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.node_ == b.node_; }

   private:
    friend class FsChildren;
    template <bool>
    friend class Iterator;
    Iterator(FsNode* node, const FsChildren* list) : node_(node), list_(list) {}
    FsNode* node_ = nullptr;  // nullptr: past the last
    const FsChildren* list_ = nullptr;
  };

 public:
  using value_type = FsNode;
  using size_type = std::size_t;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  FsChildren() = default;
  FsChildren(const FsChildren& other);
  FsChildren(FsChildren&& other) noexcept : first_(other.first_), count_(other.count_) {
    other.first_ = nullptr;
    other.count_ = 0;
  }
  FsChildren& operator=(const FsChildren& other);
  FsChildren& operator=(FsChildren&& other) noexcept;
  ~FsChildren() { clear(); }

  iterator begin() { return {first_, this}; }
  iterator end() { return {nullptr, this}; }
  const_iterator begin() const { return {first_, this}; }
  const_iterator end() const { return {nullptr, this}; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  bool empty() const { return count_ == 0; }
  size_type size() const { return count_; }
  FsNode& front() { return *first_; }
  const FsNode& front() const { return *first_; }
  FsNode& back() { return *Last(); }
  const FsNode& back() const { return *Last(); }

  // A new node before `at`, made from args as FsNode's constructors take them.
  template <typename... Args>
  iterator emplace(const_iterator at, Args&&... args);
  template <typename... Args>
  FsNode& emplace_back(Args&&... args) {
    return *emplace(end(), static_cast<Args&&>(args)...);
  }
  iterator insert(const_iterator at, FsNode&& node);
  void push_back(FsNode&& node);
  void pop_back() { erase(const_iterator(Last(), this)); }
  // Releases the node and its subtree; the iterator past it.
  iterator erase(const_iterator at);
  // Moves the node at `it` of `other` before `at` of this list.
  void splice(const_iterator at, FsChildren& other, const_iterator it);
  // Releases every node and their subtrees, iteratively.
  void clear();

 private:
  FsNode* Last() const;
  void Link(FsNode* node, FsNode* before);  // before nullptr: at the end
  void Unlink(FsNode* node);
  static FsNode* NewNode();
  static void FreeNode(FsNode* node);

  FsNode* first_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace vellumar
