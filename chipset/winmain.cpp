// The program entry.
#include <exception>

#include "chipset/about_form.h"
#include "chipset/main_form.h"
#include "chipset/program_entry.h"

// Initialises the application, creates the main form and then the About form, and runs the message
// loop.
int WINAPI WinMain(HANDLE, HANDLE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->Title = "Chipwright Configuration";
        Application->CreateForm(Form1);
        Application->CreateForm(About_Form);
        Application->Run();
    } catch (const std::exception& e) {
        // Any std::exception from setup or the loop is shown here, and 0 is still returned.
        Application->ShowException(e.what());
    }
    return 0;
}
