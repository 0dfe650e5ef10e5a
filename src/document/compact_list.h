#pragma once

// Members of a page record that most pages leave empty: each costs one
// pointer until it holds something, so a document of very many pages pays
// for what its pages use.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zorva {

// A vector kept behind a pointer, allocated by the first insertion. Its
// iterators are plain pointers; read as a std::vector it is the held one or
// an empty one.
template <class T>
class CompactVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    CompactVector() = default;
    CompactVector(const CompactVector& other) { *this = other; }
    CompactVector(CompactVector&&) noexcept = default;
    CompactVector& operator=(CompactVector&&) noexcept = default;
    CompactVector& operator=(const CompactVector& other) {
        if (this != &other)
            items_ = other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.items_);
        return *this;
    }
    CompactVector& operator=(const std::vector<T>& items) {
        items_ = items.empty() ? nullptr : std::make_unique<std::vector<T>>(items);
        return *this;
    }

    operator const std::vector<T>&() const { return items_ ? *items_ : Empty(); }

    bool empty() const { return !items_ || items_->empty(); }
    size_t size() const { return items_ ? items_->size() : 0; }
    T* begin() { return items_ ? items_->data() : nullptr; }
    T* end() { return items_ ? items_->data() + items_->size() : nullptr; }
    const T* begin() const { return items_ ? items_->data() : nullptr; }
    const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
    T& operator[](size_t i) { return (*items_)[i]; }
    const T& operator[](size_t i) const { return (*items_)[i]; }
    const T& at(size_t i) const { return static_cast<const std::vector<T>&>(*this).at(i); }
    T& at(size_t i) { return Items().at(i); }
    T& front() { return items_->front(); }
    const T& front() const { return items_->front(); }
    T& back() { return items_->back(); }
    const T& back() const { return items_->back(); }

    void push_back(const T& item) { Items().push_back(item); }
    void push_back(T&& item) { Items().push_back(std::move(item)); }
    T* erase(const T* at) {
        const auto offset = at - items_->data();
        items_->erase(items_->begin() + offset);
        return items_->data() + offset;
    }
    void clear() { items_.reset(); }

    friend bool operator==(const CompactVector& a, const CompactVector& b) {
        return static_cast<const std::vector<T>&>(a) == static_cast<const std::vector<T>&>(b);
    }
    friend bool operator==(const CompactVector& a, const std::vector<T>& b) {
        return static_cast<const std::vector<T>&>(a) == b;
    }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> none;
        return none;
    }
    std::vector<T>& Items() {
        if (!items_) items_ = std::make_unique<std::vector<T>>();
        return *items_;
    }

    std::unique_ptr<std::vector<T>> items_;
};

// A string kept behind a pointer; empty costs nothing more.
class CompactString {
public:
    CompactString() = default;
    CompactString(const CompactString& other) { *this = other; }
    CompactString& operator=(const CompactString& other) {
        if (this != &other) *this = static_cast<const std::string&>(other);
        return *this;
    }
    CompactString& operator=(const std::string& text) {
        text_ = text.empty() ? nullptr : std::make_unique<std::string>(text);
        return *this;
    }
    operator const std::string&() const { return text_ ? *text_ : Empty(); }
    bool empty() const { return !text_ || text_->empty(); }
    friend bool operator==(const CompactString& a, const std::string& b) {
        return static_cast<const std::string&>(a) == b;
    }
    friend bool operator==(const CompactString& a, const char* b) {
        return static_cast<const std::string&>(a) == b;
    }

private:
    static const std::string& Empty() {
        static const std::string none;
        return none;
    }
    std::unique_ptr<std::string> text_;
};

// The four optional page boxes (slots 1 to 4; slot 0 unused), allocated when
// one is first written (or read through a page that may write); a read of
// a page without boxes gives zeros.
class PageBoxSlots {
public:
    using Box = std::array<double, 4>;
    PageBoxSlots() = default;
    PageBoxSlots(const PageBoxSlots& other) { *this = other; }
    PageBoxSlots& operator=(const PageBoxSlots& other) {
        if (this != &other)
            boxes_ = other.boxes_ ? std::make_unique<std::array<Box, 5>>(*other.boxes_) : nullptr;
        return *this;
    }
    Box& operator[](size_t slot) {
        if (!boxes_) boxes_ = std::make_unique<std::array<Box, 5>>();
        return (*boxes_)[slot];
    }
    const Box& operator[](size_t slot) const {
        static const Box none{};
        return boxes_ ? (*boxes_)[slot] : none;
    }

private:
    std::unique_ptr<std::array<Box, 5>> boxes_;
};

}  // namespace zorva
