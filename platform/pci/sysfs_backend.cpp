// The Linux backend: the kernel's configuration files of devices 00:00.0 and 00:01.0. Each access
// opens the file, reads or writes the bytes at their offset and closes it; the kernel serialises
// configuration cycles, so nothing here races with it (raw port I/O would).
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/pci/control.h"
#include "platform/pci/port_pair.h"

namespace pci {
namespace {

std::string& root() {
    static std::string r;
    return r;
}

std::string config_path(int device) {
    return root() + (device == 0 ? "/0000:00:00.0/config" : "/0000:00:01.0/config");
}

bool sysfs_read(int device, int offset, int size, std::uint32_t* value) {
    int fd = ::open(config_path(device).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char bytes[4] = {0, 0, 0, 0};
    ssize_t got = ::pread(fd, bytes, static_cast<size_t>(size), offset);
    ::close(fd);
    if (got != size) return false;
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= std::uint32_t(bytes[i]) << (8 * i);
    *value = v;
    return true;
}

bool sysfs_write(int device, int offset, int size, std::uint32_t value) {
    int fd = ::open(config_path(device).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    ssize_t put = ::pwrite(fd, bytes, static_cast<size_t>(size), offset);
    bool closed = ::close(fd) == 0;
    return put == size && closed;
}

}  // namespace

void sysfs_install(const std::string& r) {
    root() = r;
    detail::install_port_pair(detail::Backend{sysfs_read, sysfs_write});
}

}  // namespace pci
