/*
 * Finds the serial port of a USB-serial adapter and opens it. TSystemPortEnumerator asks
 * libserialport for the ports present and labels each one with a friendly name that ends in its
 * kernel name in parentheses. TUsbCommPort then takes the first name containing "USB Serial Port",
 * pulls the kernel name out of the parentheses, and opens /dev/<name>. A fixed device path, when
 * one is set, skips the search altogether.
 */
#include "link/UsbCommPort.h"

#include <libserialport.h>

#include <cstring>

std::vector<std::string> TSystemPortEnumerator::FriendlyNames()
{
    std::vector<std::string> names;
    sp_port** ports = nullptr;
    // An empty list comes back when the listing fails, so FindUsbSerialPort then finds nothing.
    if (sp_list_ports(&ports) != SP_OK || ports == nullptr)
        return names;
    for (sp_port** p = ports; *p != nullptr; ++p) {
        const char* path = sp_get_port_name(*p);  // e.g. /dev/ttyUSB0
        if (path == nullptr)
            continue;
        std::string kernel = path;
        // Only the part after the last slash is kept, so "/dev/ttyUSB0" becomes "ttyUSB0".
        if (const auto slash = kernel.rfind('/'); slash != std::string::npos)
            kernel = kernel.substr(slash + 1);
        const bool usb = sp_get_port_transport(*p) == SP_TRANSPORT_USB;
        // rfind at position 0 is a prefix test, and both conditions must hold: a USB port with
        // another kernel name gets its description instead.
        if (usb && kernel.rfind("ttyUSB", 0) == 0) {
            names.push_back("USB Serial Port (" + kernel + ")");
        } else {
            const char* desc = sp_get_port_description(*p);
            // With no description, the kernel name stands in, giving for example "ttyS0 (ttyS0)".
            names.push_back(std::string(desc != nullptr ? desc : kernel) + " (" + kernel + ")");
        }
    }
    // The names were copied into std::string, so the list can be freed before returning.
    sp_free_port_list(ports);
    return names;
}

// With no enumerator given, the libserialport one is used.
TUsbCommPort::TUsbCommPort(std::unique_ptr<TPortEnumerator> enumerator)
    : FEnumerator(enumerator ? std::move(enumerator) : std::make_unique<TSystemPortEnumerator>())
{
}

bool TUsbCommPort::FindUsbSerialPort(char (&name)[NameBufferSize])
{
    for (const std::string& friendly : FEnumerator->FriendlyNames()) {
        if (friendly.find("USB Serial Port") == std::string::npos)
            continue;
        // The kernel name is the text inside the last parentheses.
        const auto open = friendly.rfind('(');
        const auto close = friendly.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close <= open + 1)
            continue;
        // For "USB Serial Port (ttyUSB0)", open is 16 and close is 24, so substr(17, 7) gives
        // "ttyUSB0".
        const std::string kernel = friendly.substr(open + 1, close - open - 1);
        // A name that would not fit the buffer is not a port we can open by name:
        // skip it rather than truncate it into some other device's name.
        if (kernel.size() >= NameBufferSize || kernel.find('/') != std::string::npos ||
            kernel.find("..") != std::string::npos)
            continue;
        // The size was checked to be below NameBufferSize (12), so the name and its terminator
        // fit.
        std::memcpy(name, kernel.c_str(), kernel.size() + 1);
        return true;
    }
    return false;
}

bool TUsbCommPort::OpenUsbPort()
{
    if (!FFixedDevice.empty()) {
        SetPortName(FFixedDevice);
        return Open();
    }
    // The buffer is zeroed, so it holds an empty string if nothing is written.
    char name[NameBufferSize] = {};
    if (!FindUsbSerialPort(name))
        return false;
    SetPortName(std::string("/dev/") + name);
    return Open();
}
