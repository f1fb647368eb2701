// Fault injection in the DOS file layer, for tests of everything that rewrites a file: the Nth
// file operation fails as DOS would report the error, or the power goes at it.
//
// Counted operations, one per call, whatever the call's size or result:
//   Open    fopen, open (files and character devices alike)
//   Read    fgets, fgetc, fread
//   Write   fputs, fputc, fwrite, fprintf
//   Rename  rename
//   Delete  unlink
//   Close   fclose, close
// Not counted: feof, ferror, fflush, filelength, access, chdir, _chdrive, getcwd, mkdir, and
// calls refused before they reach the disk (a null File*, a bad mode, a bad handle).
//
// A failed operation does nothing on disk and gives the call's failure result: fopen nullptr,
// open -1, fgets nullptr, fgetc/fputc/fputs EOF, fread/fwrite 0, fprintf -1, rename/unlink
// -1, fclose EOF (the file is closed all the same), close -1; the File's error flag is set
// and System::last_error() holds the DOS error code.
//
// A power cut at an operation throws PowerCut before the operation touches the disk: what
// was written before stays (the file layer holds writes back only until anything may look at
// the disk, and a file closed however its program ended hands them on), nothing of the
// program runs after it, and System::run reports the end "power-cut".
//
// Every fault that fires is kept (struck()): which operation, the call, the DOS path it
// named and the program that made it, for the run's report.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dos {

enum class Operation { Open, Read, Write, Rename, Delete, Close };

enum class FaultError {
    NotFound,       // DOS error 2 (file not found)
    WriteProtected, // DOS error 19 (disk write-protected)
    IoError,        // DOS error 31 (general failure)
    DiskFull,       // DOS error 39 (insufficient disk space)
};
int dos_error_code(FaultError error);

// The power went at operation `operation` (its number in the count of Faults).
struct PowerCut {
    std::uint64_t operation;
};

// A fault that fired.
struct StruckOperation {
    std::uint64_t operation = 0; // its number in the count
    Operation kind = Operation::Open;
    std::optional<FaultError> error; // nullopt: the power was cut
    std::string call;                // "fopen", "fgets", "rename", ...
    std::string path;                // the full DOS path it named ('C:\CONFIG.SYS'), or ""
    std::string to;                  // rename: the new name
    std::string program;             // the running program's full DOS path; "" outside one
};

class Faults {
  public:
    // Operations counted since this object was made.
    std::uint64_t operations() const { return count_; }
    std::uint64_t operations(Operation kind) const { return by_kind_[static_cast<int>(kind)]; }

    // The n-th counted operation after this call (n >= 1) fails with `error`.
    void fail_at(std::uint64_t n, FaultError error);
    // The n-th operation of `kind` after this call fails with `error`.
    void fail_at(Operation kind, std::uint64_t n, FaultError error);
    // The power goes at the n-th counted operation after this call.
    void power_cut_at(std::uint64_t n);
    // Drops every planned fault.
    void clear() { plans_.clear(); }
    // Some fault or power cut is planned: only then can count() give one.
    bool any_planned() const { return !plans_.empty(); }

    // The faults that fired, in order; the file layer adds each as it fires.
    const std::vector<StruckOperation>& struck() const { return struck_; }
    void add_struck(StruckOperation struck) { struck_.push_back(std::move(struck)); }

    // The file layer calls this at the start of each counted operation: the fault to give,
    // if any. Throws PowerCut when the power goes here.
    std::optional<FaultError> count(Operation kind) {
        ++count_;
        ++by_kind_[static_cast<int>(kind)];
        // Every file call counts: without plans that is all it costs.
        if (plans_.empty()) return std::nullopt;
        return planned(kind);
    }

  private:
    std::optional<FaultError> planned(Operation kind);

    struct Plan {
        std::optional<Operation> kind;   // nullopt: any operation
        std::uint64_t at;                // value of the (kind's) count that fires it
        std::optional<FaultError> error; // nullopt: power cut
    };
    std::uint64_t count_ = 0;
    std::uint64_t by_kind_[6] = {};
    std::vector<Plan> plans_;
    std::vector<StruckOperation> struck_;
};

} // namespace dos
