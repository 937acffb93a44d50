// Test fixture for the chipset program: simulated bridges, a fresh component library, a scratch
// working folder for the dump file, and start-up as the program entry does it (without the loop).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chipset/about_form.h"
#include "chipset/config_images.h"
#include "chipset/main_form.h"
#include "chipset/register_fields.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"

class BrivaneTest : public testing::Test {
protected:
    void SetUp() override {
        vcl::reset();
        pci::sim_install();
        char tmpl[] = "/tmp/brivane_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        vcl::reset();
        Form1 = nullptr;
        About_Form = nullptr;
        (void)chdir(old_cwd_.c_str());
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }

    // Creates both forms as the program entry does, with these command-line parameters.
    void Start(std::vector<std::string> params = {}) {
        params.insert(params.begin(), "brivane.exe");
        vcl::set_command_line(params);
        Application->Initialize();
        Application->Title = "Chipwright Configuration";
        Application->CreateForm(Form1);
        Application->CreateForm(About_Form);
        // The message loop shows the main form first thing.
        if (!Application->Terminated()) Form1->Visible = true;
    }

    template <typename T>
    T* Control(const std::string& name) {
        T* c = dynamic_cast<T*>(vcl::find(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static std::vector<pci::ConfigCycle> Writes() {
        std::vector<pci::ConfigCycle> out;
        for (const auto& c : pci::config_cycles())
            if (c.write) out.push_back(c);
        return out;
    }

    std::string dir_;
    std::string old_cwd_;
};
