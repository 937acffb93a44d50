// The program entry: the application object, the main form, the about form, the message loop.
#pragma once

#include "platform/win32/win32_types.h"

int WINAPI WinMain(HANDLE hInstance, HANDLE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
