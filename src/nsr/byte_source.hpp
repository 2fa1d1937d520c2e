#pragma once
// Random access to the bytes of a file or of a text in memory, for readers
// that seek around a file (dictionaries, reference files).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::nsr {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `n` bytes at `offset` into `dst`; returns the count read
    // (short at the end, 0 past it or on an error).
    virtual std::size_t read_at(std::uint64_t offset, char* dst, std::size_t n) = 0;
    virtual std::uint64_t size() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* dst, std::size_t n) override;
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
};

// A file opened for reading; closed when the object goes.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    std::size_t read_at(std::uint64_t offset, char* dst, std::size_t n) override;
    std::uint64_t size() const override { return size_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads a little-endian 32-bit integer at `offset`; false when short.
bool read_i32(ByteSource& src, std::uint64_t offset, std::int32_t& value);

// common::write_file_beside: a whole file written beside its target and
// renamed into place; false with `error` set when anything fails (nothing
// is left behind then).
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace kestrova::nsr
