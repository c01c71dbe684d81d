/*
 * Finds where an exported function lies in a library that a process has mapped, and has the kernel
 * count the hits there. The constructor goes through the mapped files, FunctionOffset looks the
 * function up in each candidate's ELF symbols through a MappedFile, and the path and offset found
 * go into a perf event. The object owns that event's descriptor: Count reads it and the destructor
 * closes it. Nothing resets the count, so the calls in a span are the difference of two readings.
 */
#include "bench/CallCounter.h"

#include "harness/ChildProcess.h"
#include "harness/ProcessFigures.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// The kernel hands out this event type's number at run time, so it is read from here rather than
// fixed in the code.
constexpr const char* UprobeType = "/sys/bus/event_source/devices/uprobe/type";

// A library mapped read-only for as long as it is read.
class MappedFile {
public:
    // A failed open, an empty file and a failed mapping all leave MAP_FAILED and end in the one
    // throw. The destructor does not run after that throw, so it only unmaps real mappings.
    explicit MappedFile(const std::string& path)
    {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file >= 0 && fstat(file, &info) == 0 && info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file, 0);
        }
        // The mapping outlives the descriptor.
        if (file >= 0)
            close(file);
        if (data_ == MAP_FAILED)
            throw std::runtime_error("cannot read " + path);
    }
    ~MappedFile() { munmap(data_, size_); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // What lies at `offset`, if that many bytes are there.
    template <typename T>
    const T* At(std::size_t offset, std::size_t count = 1) const
    {
        // Dividing the remaining bytes, instead of multiplying count, cannot overflow. With 100
        // bytes, offset 40 and a 24-byte T, 60 / 24 gives 2: a count of 2 passes, 3 returns null.
        if (offset > size_ || count > (size_ - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(static_cast<const char*>(data_) + offset);
    }

private:
    void* data_ = MAP_FAILED;
    std::size_t size_ = 0;
};

// Where an exported function's code lies in its file: a uprobe is placed by file offset.
std::optional<std::uint64_t> FunctionOffset(const std::string& path, const std::string& function)
{
    const MappedFile file(path);
    const auto* header = file.At<Elf64_Ehdr>(0);
    if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    const auto* sections = file.At<Elf64_Shdr>(header->e_shoff, header->e_shnum);
    const auto* segments = file.At<Elf64_Phdr>(header->e_phoff, header->e_phnum);
    if (sections == nullptr || segments == nullptr)
        return std::nullopt;
    for (int i = 0; i < header->e_shnum; ++i) {
        // For a dynamic symbol table, sh_link is the index of the section holding its names, so it
        // must be in range before it is used below.
        if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= header->e_shnum)
            continue;
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        const auto* symbols = file.At<Elf64_Sym>(sections[i].sh_offset, count);
        const Elf64_Shdr& names = sections[sections[i].sh_link];
        const auto* text = file.At<char>(names.sh_offset, names.sh_size);
        if (symbols == nullptr || text == nullptr)
            return std::nullopt;
        for (std::size_t k = 0; k < count; ++k) {
            const Elf64_Sym& symbol = symbols[k];
            // Undefined symbols are imports, with no code in this file. The name's length is
            // bounded by the end of the string table, in case no terminator comes before it.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_name >= names.sh_size
                || std::string_view(text + symbol.st_name, strnlen(text + symbol.st_name, names.sh_size - symbol.st_name))
                       != function)
                continue;
            for (int j = 0; j < header->e_phnum; ++j) {
                const Elf64_Phdr& segment = segments[j];
                // A symbol's value is a virtual address, while the probe needs a file offset. In a
                // segment with address 0x2000 and offset 0x1000, the value 0x2340 becomes 0x1340.
                // Addresses past p_filesz have no bytes in the file.
                if (segment.p_type == PT_LOAD && symbol.st_value >= segment.p_vaddr
                    && symbol.st_value < segment.p_vaddr + segment.p_filesz)
                    return symbol.st_value - segment.p_vaddr + segment.p_offset;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

CallCounter::CallCounter(pid_t pid, const std::string& library, const std::string& function)
{
    // The first library of that name that exports the function: "libweston-" starts the
    // names of libweston-10.so and of libweston-desktop-10.so alike.
    std::string path;
    std::optional<std::uint64_t> offset;
    for (const std::string& mapped : MappedFiles(pid)) {
        if (std::filesystem::path(mapped).filename().string().rfind(library, 0) != 0)
            continue;
        offset = FunctionOffset(mapped, function);
        if (offset) {
            path = mapped;
            break;
        }
    }
    if (!offset)
        throw std::runtime_error("process " + std::to_string(pid) + " has loaded no " + library + "... that exports "
                                 + function);
    int type = 0;
    if (!(std::ifstream(UprobeType) >> type))
        throw std::runtime_error("the kernel offers no uprobe events (" + std::string(UprobeType) + ")");
    perf_event_attr attributes{};
    attributes.size = sizeof(attributes);
    attributes.type = static_cast<std::uint32_t>(type);
    // The kernel reads the path through this pointer during the system call, so the string must
    // live until then.
    attributes.config1 = reinterpret_cast<std::uint64_t>(path.c_str());
    attributes.config2 = *offset;
    // Its main thread alone, where each compositor presents its frames. Inherited by the
    // children it forks (weston starts its shell, sway tries Xwayland), the probe ends the
    // whole process with a breakpoint trap once the child ends.
    attributes.inherit = 0;
    // Any CPU, no event group. The disabled bit is left at zero, so counting starts at once.
    event_ = static_cast<int>(syscall(SYS_perf_event_open, &attributes, pid, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (event_ < 0)
        throw std::runtime_error("cannot count calls of " + function + ": " + std::strerror(errno)
                                 + " (perf events need root, or kernel.perf_event_paranoid at most 1)");
}

CallCounter::~CallCounter()
{
    close(event_);
}

std::uint64_t CallCounter::Count() const
{
    // With no read_format set, a read yields a single 64-bit value, and any other length is an
    // error.
    std::uint64_t count = 0;
    if (read(event_, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count)))
        throw std::runtime_error("cannot read a call count");
    return count;
}
