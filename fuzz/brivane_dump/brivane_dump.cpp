// Fuzz target: Brivane's dump file. The input is the file's bytes; Brivane reads it through
// "Restore from Disk" on the main form, saves it again through "Save to Disk", and reads it in the
// command-line mode (-set).
//
// Rules: a file of fewer than 1024 data bytes (0x0D 0x0A read as 0x0A) is refused with "Can't open
// file BRIVANE.DMP" and changes no image; a whole one loads its 256 four-byte records into the four
// images (into the two images to write, in -set); the saved file holds the loaded data and reads
// back to it, byte for byte the loaded file's start unless that held a line feed without its
// carriage return.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chipset/about_form.h"
#include "chipset/config_images.h"
#include "chipset/main_form.h"
#include "common/reset.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"

namespace {

constexpr std::size_t kDataBytes = 1024;
const char kCannotOpen[] = "Can't open file BRIVANE.DMP";

[[noreturn]] void Broken(const char* rule) {
    std::fprintf(stderr, "Brivane dump file: %s\n", rule);
    std::abort();
}

// The dump file lives in the current folder: the target works in a folder of its own.
void EnterScratchFolder() {
    static bool entered = false;
    if (entered) return;
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/brivane_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) Broken("no scratch folder");
    entered = true;
}

void WriteFile(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen("brivane.dmp", "wb");
    if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
        std::fclose(f) != 0)
        Broken("cannot write the input file");
}

std::vector<std::uint8_t> ReadFile() {
    std::ifstream in("brivane.dmp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's data: 0x0D 0x0A is one 0x0A, every other byte is itself. `consumed` receives the file
// bytes the data took; `bare_line_feed` whether they held a 0x0A without its 0x0D.
struct FileData {
    std::vector<std::uint8_t> data;
    std::size_t consumed = 0;
    bool bare_line_feed = false;
};
FileData ReadData(const std::vector<std::uint8_t>& file) {
    FileData d;
    std::size_t i = 0;
    while (i < file.size() && d.data.size() < kDataBytes) {
        if (file[i] == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) {
            d.data.push_back(0x0A);
            i += 2;
        } else {
            if (file[i] == 0x0A) d.bare_line_feed = true;
            d.data.push_back(file[i]);
            ++i;
        }
    }
    d.consumed = i;
    return d;
}

// The program started as its entry starts it, with these parameters.
void Start(std::vector<std::string> params) {
    zq::reset_platform();
    zq::reset_libraries();
    vcl::reset();
    pci::sim_install();
    params.insert(params.begin(), "brivane.exe");
    vcl::set_command_line(params);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(About_Form);
    if (!Application->Terminated()) Form1->Visible = true;
}

bool OnlyDialog(const char* text) { return vcl::dialogs().size() == 1 && vcl::dialogs()[0].text == text; }

void Stop() {
    vcl::reset();
    Form1 = nullptr;
    About_Form = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    EnterScratchFolder();
    const std::vector<std::uint8_t> file(bytes, bytes + size);
    const FileData expected = ReadData(file);
    const bool whole = expected.data.size() == kDataBytes;

    // Restore from Disk, then Save to Disk.
    WriteFile(file);
    Start({});
    if (!Form1 || Application->Terminated()) Broken("the program did not start");
    std::uint8_t before[4][256];
    std::memcpy(before[0], HostImage, 256);
    std::memcpy(before[1], BridgeImage, 256);
    std::memcpy(before[2], HostBackup, 256);
    std::memcpy(before[3], BridgeBackup, 256);
    vcl::clear_dialogs();
    vcl::user_click(Form1->Button1);
    if (!whole) {
        if (!OnlyDialog(kCannotOpen)) Broken("a short file was not refused");
        if (std::memcmp(before[0], HostImage, 256) || std::memcmp(before[1], BridgeImage, 256) ||
            std::memcmp(before[2], HostBackup, 256) || std::memcmp(before[3], BridgeBackup, 256))
            Broken("a refused file changed an image");
    } else {
        if (!OnlyDialog("Configuration loaded")) Broken("a whole file was not loaded");
        for (int i = 0; i < 256; ++i)
            if (HostImage[i] != expected.data[4 * i] || BridgeImage[i] != expected.data[4 * i + 1] ||
                HostBackup[i] != expected.data[4 * i + 2] || BridgeBackup[i] != expected.data[4 * i + 3])
                Broken("the images do not hold the file's records");
        vcl::clear_dialogs();
        vcl::user_click(Form1->Save_Button);
        if (!OnlyDialog("Current configuration saved")) Broken("the loaded file could not be saved");
        const std::vector<std::uint8_t> saved = ReadFile();
        if (ReadData(saved).data != expected.data || ReadData(saved).consumed != saved.size())
            Broken("the saved file does not read back to the loaded data");
        if (!expected.bare_line_feed &&
            saved != std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(expected.consumed)))
            Broken("the loaded file did not save back to the same bytes");
    }
    Stop();

    // The command-line mode.
    WriteFile(file);
    Start({"-set"});
    if (!whole) {
        if (!OnlyDialog(kCannotOpen) || !Application->Terminated()) Broken("-set did not refuse a short file");
    } else {
        if (!About_Form || !vcl::dialogs().empty()) Broken("-set did not take a whole file");
        for (int i = 0; i < 256; ++i)
            if (About_Form->HostSetImage[i] != expected.data[4 * i] ||
                About_Form->BridgeSetImage[i] != expected.data[4 * i + 1])
                Broken("-set does not hold the file's working images");
    }
    Stop();
    return 0;
}
