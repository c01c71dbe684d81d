// Writes the game's two recordings, dropping.wav and dog.wav, into the folder given.

#include "tools/SoundSynth.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, so the one test below catches a failed open, write or
    // flush alike.
    out.close();
    if (!out) {
        std::cerr << "make_sounds: cannot write " << path.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_sounds OUTPUT_FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The folder must already exist, as nothing here creates it. If the first write fails, &&
    // skips synthesising the dog; if the second fails, dropping.wav stays behind and the exit code
    // is 1.
    const bool ok = Write(folder / "dropping.wav", MakeDroppingWav()) && Write(folder / "dog.wav", MakeDogWav());
    return ok ? 0 : 1;
}
