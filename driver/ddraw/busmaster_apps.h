// The busmaster capture applications: programs listed by name in the registry, which the
// surface callbacks detect to refuse or to serve their overlays.
#pragma once

// True when the running program's base name (the text after the last backslash of its path)
// equals, byte for byte, the name of a subkey of HKEY_LOCAL_MACHINE
// "Software\Zq\BusmasterDevices\<list>" ("Flip" or "Timer").
bool ApplicationListed(const char* list);
