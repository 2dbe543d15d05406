// An immutable text shared by reference counting: one pointer wide, so that
// records made by the million (the font name of every text run) carry a name
// without a copy or an allocation of their own.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace tolvex {

// Holds either null, which stands for the empty text, or one counted reference to a Block. Copying
// adds a reference, moving hands it over and leaves the source empty, and the last holder to let
// go frees the block.
class SharedText {
public:
  SharedText() = default;
  SharedText(std::string_view text) : block_(make(text)) {}
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}

  SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
  SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept {
    // Self-assignment must be skipped: release() sets block_ to null, so the text would be lost
    // before it could be copied back.
    if (this != &other && block_ != other.block_) {
      release();
      block_ = other.block_;
      retain();
    }
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      release();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~SharedText() { release(); }

  std::string_view view() const {
    if (block_ == nullptr) return {};
    return {block_->chars(), block_->size};
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  bool empty() const { return block_ == nullptr; }
  std::size_t size() const { return block_ == nullptr ? 0 : block_->size; }
  // The bytes have no terminating zero, so read them together with size(); the empty text gives a
  // null pointer.
  const char* data() const { return view().data(); }

  // Equal texts compare equal whether or not they share one allocation.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
    return a.view() <=> b.view();
  }
  friend std::string operator+(const std::string& a, const SharedText& b) {
    return a + std::string(b.view());
  }
  friend std::string operator+(const SharedText& a, const std::string& b) {
    return std::string(a.view()) + b;
  }

private:
  struct Block {
    std::atomic<std::size_t> references;
    std::size_t size;
    // The text lies directly behind the header in the same allocation, which is why make() asks
    // for sizeof(Block) + text.size() bytes.
    char* chars() { return reinterpret_cast<char*>(this + 1); }
  };

  // The empty text needs no block.
  static Block* make(std::string_view text) {
    if (text.empty()) return nullptr;
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = new (memory) Block{{1}, text.size()};
    std::memcpy(block->chars(), text.data(), text.size());
    return block;
  }
  void retain() const {
    // Relaxed order is enough, since the holder being copied keeps the count above zero meanwhile.
    if (block_ != nullptr) block_->references.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (block_ == nullptr) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire and release order makes the other holders' reads finish before the block is freed.
    if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      block_->~Block();
      ::operator delete(block_);
    }
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

} // namespace tolvex
