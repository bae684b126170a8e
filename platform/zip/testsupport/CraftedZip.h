#pragma once

// Archives written byte by byte, for the tests of what the reader refuses:
// headers that declare what the test chooses, entries whose data overlap,
// ZIP64 records, entries followed by data descriptors whose local headers
// leave some of their values at 0, as archivers that stream their entries
// write them. And a child process under limits, for the tests that an
// archive built to exhaust the machine is refused without taking its disk
// or its memory.

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

namespace quendal::ziptest {

// An entry as the headers of a crafted archive declare it.
struct Member {
    QByteArray name;
    quint32 crc = 0;
    quint64 compressed = 0; // bytes of its data in the archive
    quint64 size = 0;       // bytes once inflated
    quint64 offset = 0;     // of its local header, from the file's start
    quint16 method = 8;     // deflate
    quint16 flags = 0;      // bit 3 (0x0008): a data descriptor follows the data
};

// What a local header declares where it departs from its central header.
struct LocalFields {
    std::optional<QByteArray> name = {};
    std::optional<quint32> crc = {};
    std::optional<quint64> compressed = {};
    std::optional<quint64> size = {};
    std::optional<quint16> method = {};
    std::optional<quint16> flags = {};
    std::optional<quint16> versionNeeded = {};
    std::optional<quint16> time = {};
    QByteArray extra = {}; // the extra field, as written
};

// A little-endian field of 2 or 4 bytes appended to `b`, as ZIP headers hold them.
void put16(QByteArray& b, quint64 v);
void put32(QByteArray& b, quint64 v);

// `data` deflated raw (without the zlib header), as ZIP entries hold it.
QByteArray deflateRaw(const QByteArray& data);
quint32 crcOf(const QByteArray& data);

// `size` bytes that deflate a few hundred times: a few random bytes every
// 4 KiB among zeros.
QByteArray compressible(qint64 size);

// The local header of `m`; with `zip64`, both sizes in its ZIP64 field.
QByteArray localHeader(const Member& m, bool zip64 = false);
// The local header of `m` with the departures of `local`.
QByteArray localHeader(const Member& m, const LocalFields& local);
// The data descriptor of `m`: its signature, checksum and sizes.
QByteArray dataDescriptor(const Member& m);

// Which of the central directory's values the local header of an entry
// followed by a data descriptor gives, the others left at 0: none (a
// streamed archive), the compressed size only (the Finder's "Compresser"),
// the uncompressed size only (Info-ZIP's zip writing to a pipe), or all of
// them.
enum class LocalValues { None, CompressedSize, Size, All };

// An entry of describedArchive(): its name and bytes, deflated, and what
// its local header gives. `crc`, when given, is the checksum its headers
// and descriptor declare instead of its data's; `localSize`, the
// uncompressed size its local header declares instead.
struct Described {
    QByteArray name;
    QByteArray data;
    LocalValues local = LocalValues::None;
    std::optional<quint32> crc = {};
    std::optional<quint64> localSize = {};
};

// An archive of `entries`, in order, each flagged as followed by a data
// descriptor and followed by one, then the central directory.
QByteArray describedArchive(const QList<Described>& entries);

// `body` (the local headers and data, from the file's start) followed by
// the central directory of `members` and its end record; with `zip64`, the
// directory's sizes and offsets in ZIP64 fields and the ZIP64 end records.
QByteArray withDirectory(const QByteArray& body, const QList<Member>& members, bool zip64 = false);

// `count` entries over the same bytes, the first named `first`, each a
// whole and correct deflate stream that ends with `kernel` deflated: the
// data of each entry quotes, in stored blocks, the local headers of the
// entries after it, so that it holds all their data. Each entry is within
// the bounds of an entry when the kernel is; together they inflate to
// `count` times the kernel from an archive hardly larger than it.
QByteArray overlappingArchive(const QByteArray& first, int count, const QByteArray& kernel);

// Runs `work` in a child process whose files cannot grow beyond `fileBytes`
// (a write beyond fails with EFBIG, as on a full disk, instead of killing
// the child) and, when `addressHeadroom` is not 0, whose address space can
// grow by that much at most. Returns what `work` returned (0 to 255), or -1
// when the child died otherwise.
int inLimitedChild(const std::function<int()>& work, qint64 fileBytes, qint64 addressHeadroom = 0);

} // namespace quendal::ziptest
