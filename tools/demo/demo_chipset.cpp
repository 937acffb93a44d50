// Demonstration path "chipset": Brivane against the simulated 440BX host bridge and AGP bridge.
// Start-up, one field changed and applied, save, restore, the command-line mode and the refusal
// of another chipset, with the form printed as text and every dialog shown; where an X display is
// available, the main form's tabs in a window, written as pictures.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chipset/about_form.h"
#include "chipset/config_images.h"
#include "chipset/main_form.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"
#include "platform/vcl/window/window.h"
#include "platform/win32/control.h"
#include "tools/demo/demo.h"

namespace {

// Runs Brivane through a series of scenarios, each on a freshly reset simulated machine, and
// compares the register and cycle logs with expected values. The helpers check and user add to
// this file-wide failure count; demo_chipset zeroes it at the start and returns it. The run works
// inside a temporary directory, so the dump file that Save writes is the one that Restore and the
// later -SET run read back. Each scenario calls fresh_machine before start, because start creates
// the forms on whatever machine is installed at that moment.
int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("  !! unexpected: %s\n", what);
        ++failures;
    }
}

// The PCI simulation is installed after the win32 reset, so each scenario begins from power-on
// register contents.
void fresh_machine() {
    vcl::reset();
    win32::reset_all();
    pci::sim_install();
}

// Creates both forms as the program entry does (the message loop runs separately).
void start(std::vector<std::string> args) {
    // The program name is added as the first argument, as in an ordinary command line.
    args.insert(args.begin(), "brivane.exe");
    vcl::set_command_line(args);
    std::string shown;
    for (const auto& a : args) shown += (shown.empty() ? "" : " ") + a;
    std::printf("$ %s\n", shown.c_str());
    Application->Initialize();
    Application->Title = "Chipwright Configuration";
    Application->CreateForm(Form1);
    Application->CreateForm(About_Form);
    // In command-line mode the program may already have ended during form creation, and then the
    // form is not shown.
    if (!Application->Terminated()) Form1->Visible = true;
}

void summarise_cycles() {
    int reads = 0, writes = 0;
    // Each logged configuration cycle counts as either a dword read or a dword write.
    for (const auto& c : pci::config_cycles()) (c.write ? writes : reads)++;
    std::printf("  configuration cycles: %d dword reads, %d dword writes\n", reads, writes);
}

// Prints each newline-ended line of the form text with a "  | " margin.
void print_indented(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::printf("  | %s\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void user(const char* line) {
    std::string error;
    if (!vcl::user_command(line, &error)) {
        std::printf("  !! %s: %s\n", line, error.c_str());
        ++failures;
    }
}

// Reads the whole file to count its bytes; a file that cannot be opened counts as 0.
std::size_t file_size(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).size();
}

}  // namespace

int demo_chipset() {
    failures = 0;
    // Files the program writes land in this directory; the old working directory is restored at
    // the end.
    char dir[] = "/tmp/zq_demo_chipset_XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof cwd) || chdir(dir) != 0) return 1;
    vcl::set_echo(true);

    std::printf("-- start-up on the simulated 440BX (host 8086:7190, AGP bridge 8086:7191)\n");
    fresh_machine();
    // Read before start so that the one bit start changes can be shown.
    std::uint8_t e7_before = pci::sim_byte(0, 0xE7);
    start({});
    summarise_cycles();
    auto cycles = pci::config_cycles();
    check(cycles.size() == 256, "128 reads then 128 writes");
    if (cycles.size() == 256) {
        std::printf("  first read:  %s\n", pci::describe(cycles[0]).c_str());
        std::printf("  first write: %s\n", pci::describe(cycles[128]).c_str());
        // The writes begin at index 128 in register order, so the dword holding E4 to E7 is write
        // 0xE4 / 4 = 57, which is cycle 185.
        std::printf("  the one bit changed at start: %s (register E7 %02X -> %02X)\n",
                    pci::describe(cycles[128 + 0xE4 / 4]).c_str(), e7_before, pci::sim_byte(0, 0xE7));
    }
    std::printf("  Apply is %s; dialogs shown: %zu\n", Form1->Apply_Button->Enabled ? "enabled" : "disabled",
                vcl::dialogs().size());
    print_indented(vcl::form_text(Form1));

    std::printf("-- the user chooses DRAM Type \"EDO\" and presses Apply\n");
    // Cleared so that the summary that follows counts only the cycles from Apply.
    pci::clear_log();
    user("select CB_DRAMC4 0");
    std::printf("  image register 57 = %02X, hardware still %02X, Apply %s\n", HostImage[0x57], pci::sim_byte(0, 0x57),
                Form1->Apply_Button->Enabled ? "enabled" : "disabled");
    user("click Apply_Button");
    summarise_cycles();
    std::printf("  hardware register 57 = %02X; DRAM Type shows \"%s\"; Apply %s\n", pci::sim_byte(0, 0x57),
                static_cast<TComboBox*>(vcl::find("CB_DRAMC4"))->Text().c_str(),
                Form1->Apply_Button->Enabled ? "enabled" : "disabled");
    // EDO clears bits 3 and 4 of register 57: 0x08 & ~0x18 = 0x00.
    check(pci::sim_byte(0, 0x57) == (0x08 & ~0x18), "DRAM type field written as EDO");

    std::printf("-- Save to Disk, then another edit, then Restore from Disk\n");
    // Ensures at least one 0x0A byte, so the text-mode expansion shows up in the file size.
    HostImage[0x60] = 0x0A;  // a register holding a line feed shows the file's text convention
    std::size_t line_feeds = 0;
    // Counts 0x0A bytes across the four 256-byte images (1024 bytes); each adds one byte to the
    // file.
    for (int i = 0; i < 256; ++i)
        line_feeds += (HostImage[i] == 0x0A) + (BridgeImage[i] == 0x0A) + (HostBackup[i] == 0x0A) + (BridgeBackup[i] == 0x0A);
    user("click Save_Button");
    std::printf("  brivane.dmp: %zu bytes (1024 data bytes; each of the %zu data bytes 0x0A stored as 0x0D 0x0A)\n",
                file_size("brivane.dmp"), line_feeds);
    check(file_size("brivane.dmp") == 1024 + line_feeds, "dump file size");
    pci::clear_log();
    // The checkbox edit is undone by the restore, and the cleared log shows that the restore
    // touched no port.
    user("click CB_NBXCFG15");
    user("click Button1");
    std::printf("  after the restore: \"Dual CPU Mode\" %s, Apply %s, nothing written (%zu port accesses)\n",
                static_cast<TCheckBox*>(vcl::find("CB_NBXCFG15"))->Checked() ? "checked" : "unchecked",
                Form1->Apply_Button->Enabled ? "enabled" : "disabled", pci::port_log().size());
    user("page TabSheet2");
    print_indented(vcl::form_text(Form1));
    user("close");

    std::printf("-- command-line mode on a freshly started machine\n");
    fresh_machine();
    // Reads brivane.dmp, which the Save step left in the temporary directory; fresh_machine does
    // not remove it.
    start({"-SET"});
    summarise_cycles();
    std::printf("  hardware register 57 = %02X (EDO from the file), main form %dx%d\n", pci::sim_byte(0, 0x57), Form1->Width,
                Form1->Height);
    check(pci::sim_byte(0, 0x57) == 0x00, "file applied");
    print_indented(vcl::form_text(About_Form));
    Application->Run();
    std::printf("  the program ended by itself at %llu ms (virtual clock)\n",
                static_cast<unsigned long long>(win32::clock_now_us() / 1000));
    // On the virtual clock, two seconds is 2,000,000 microseconds.
    check(Application->Terminated() && win32::clock_now_us() == 2000000, "ended after two seconds");

    std::printf("-- another chipset (AGP bridge 8086:7193), also with -set\n");
    fresh_machine();
    // Device 1's IDs change, so the program reads but refuses to write.
    pci::sim_set_ids(1, 0x8086, 0x7193);
    start({"-set"});
    summarise_cycles();
    check(pci::config_cycles().size() == 128, "reads only");
    check(Application->Terminated(), "program ends");

    std::printf("-- a parameter the program does not know\n");
    fresh_machine();
    // No check here; the output alone shows how an unknown parameter is handled.
    start({"--set"});
    summarise_cycles();

    std::printf("-- the main form in a window\n");
    if (!vcl::window::open_display()) {
        std::printf("  no X display (DISPLAY): the forms stay text here\n");
    } else {
        fresh_machine();
        vcl::window::install(false);
        start({});
        for (int t = 0; t < Form1->PageControl1->PageCount(); ++t) {
            TTabSheet* tab = Form1->PageControl1->Pages(t);
            user(("page " + tab->Name).c_str());
            vcl::window::show_forms();
            // Screenshots go to the system temporary directory, so the final removal of the
            // working directory leaves them in place.
            std::string png = (std::filesystem::temp_directory_path() / ("zq_demo_brivane_tab" + std::to_string(t + 1) + ".png")).string();
            bool written = vcl::window::screenshot("Form1", png);
            check(written, "screenshot written");
            std::printf("  tab \"%s\": %s\n", tab->Caption.c_str(), written ? png.c_str() : "(no screenshot)");
        }
        user("close");
        vcl::reset();
        vcl::window::uninstall();
    }

    vcl::set_echo(false);
    vcl::reset();
    (void)chdir(cwd);
    // Removes the working directory together with the dump file.
    std::system((std::string("rm -rf '") + dir + "'").c_str());
    return failures;
}
