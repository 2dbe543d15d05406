// A list that grows in chunks: appending never moves what is already stored, so
// a list of millions of records never holds two copies of itself the way a
// growing vector does when it reallocates, and `take_vector` hands the records
// over while freeing each chunk as soon as it has been emptied. Chunks double
// from `FirstChunk` records up to `LargestChunk`, so a short list costs little
// and the chunks of a long one are large enough for the allocator to give back
// to the system one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tolvex {

template <class T, std::size_t FirstChunk = 256, std::size_t LargestChunk = std::size_t{1} << 20>
class ChunkedList {
public:
  ChunkedList() = default;
  ChunkedList(ChunkedList&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {
    other.chunks_.clear();
  }
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ChunkedList(const ChunkedList&) = delete;
  ChunkedList& operator=(const ChunkedList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void push_back(T value) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      const std::size_t capacity =
          chunks_.empty() ? FirstChunk : std::min(chunks_.back().capacity() * 2, LargestChunk);
      chunks_.emplace_back();
      chunks_.back().reserve(capacity);
    }
    chunks_.back().push_back(std::move(value));
    ++size_;
  }

  T& operator[](std::size_t i) { return locate(*this, i); }
  const T& operator[](std::size_t i) const { return locate(*this, i); }
  T& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  T& front() { return at(0); }
  T& back() { return at(size_ - 1); }

  template <class Chunks, class Item> class Iterator {
  public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    Iterator(Chunks* chunks, std::size_t chunk, std::size_t offset)
        : chunks_(chunks), chunk_(chunk), offset_(offset) {}
    Item& operator*() const { return (*chunks_)[chunk_][offset_]; }
    Item* operator->() const { return &(*chunks_)[chunk_][offset_]; }
    Iterator& operator++() {
      if (++offset_ == (*chunks_)[chunk_].size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.chunk_ == b.chunk_ && a.offset_ == b.offset_;
    }

  private:
    Chunks* chunks_;
    std::size_t chunk_;
    std::size_t offset_;
  };
  using iterator = Iterator<std::vector<std::vector<T>>, T>;
  using const_iterator = Iterator<const std::vector<std::vector<T>>, const T>;
  iterator begin() { return {&chunks_, 0, 0}; }
  iterator end() { return {&chunks_, chunks_.size(), 0}; }
  const_iterator begin() const { return {&chunks_, 0, 0}; }
  const_iterator end() const { return {&chunks_, chunks_.size(), 0}; }

  // Moves every record into one vector, in order, and leaves the list empty.
  // Each chunk is freed once emptied, so the records are held about once.
  std::vector<T> take_vector() {
    std::vector<T> out;
    out.reserve(size_);
    for (std::vector<T>& chunk : chunks_) {
      for (T& item : chunk)
        out.push_back(std::move(item));
      std::vector<T>().swap(chunk);
    }
    chunks_.clear();
    size_ = 0;
    return out;
  }

private:
  template <class List> static auto& locate(List& list, std::size_t i) {
    for (auto& chunk : list.chunks_) {
      if (i < chunk.size()) return chunk[i];
      i -= chunk.size();
    }
    throw std::out_of_range("ChunkedList::operator[]");
  }

  // Every chunk but the last is full.
  std::vector<std::vector<T>> chunks_;
  std::size_t size_ = 0;
};

} // namespace tolvex
