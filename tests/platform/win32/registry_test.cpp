/*
 * Exercises the registry calls against an in-memory registry that the tests seed and inspect
 * directly through win32:: helpers such as registry_set_dword, registry_get and
 * registry_key_exists. Handles come from RegOpenKey*, RegCreateKey* and are counted by
 * registry_open_handles; flushes are counted by registry_flush_count. Key paths and value names
 * match without regard to case. The fault gate can make any one call return a chosen code or, by
 * default, ERROR_ACCESS_DENIED, and a refused call leaves the stored data and open handles
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/fault/control.h"
#include "platform/win32/control.h"

TEST(Registry, OpenQueryAndSizes) {
    win32::registry_set_dword(HKEY_CURRENT_CONFIG, "Display\\Settings", "VO", 7);
    win32::registry_set(HKEY_CURRENT_CONFIG, "Display\\Settings", "Raw", REG_SZ, {'a', 'b', 'c'});

    HKEY key;
    // Path case differs from the one seeded above, yet the key opens.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_CONFIG, "DISPLAY\\settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof value;
    // The value name "vo" finds "VO"; size comes back as the stored 4 bytes.
    ASSERT_EQ(RegQueryValueExA(key, "vo", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(size, 4u);

    // Too small a buffer: ERROR_MORE_DATA with the size needed, buffer untouched.
    char two[2] = {'x', 'x'};
    size = 2;
    EXPECT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(two), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(two[0], 'x');
    // Raw bytes come back unterminated.
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    // The stored three bytes are copied as they are, so buf[3] keeps its fill byte.
    EXPECT_EQ(buf[3], '#');
    // Size only.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    // An unknown value name gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(win32::registry_open_handles(), 0u);
    // A handle closed once is no longer known, so a second close is refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST(Registry, CreateReportsDispositionAndSetStores) {
    HKEY key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    // The first create reports a new key; the same call again, in another case, reports the
    // existing one.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD v = 42;
    ASSERT_EQ(RegSetValueExA(key, "Depth", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    // Each successful flush is counted, checked as 1 below.
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ZQ", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    win32::RegValue got;
    ASSERT_TRUE(win32::registry_get(HKEY_LOCAL_MACHINE, "Software\\Zq", "depth", &got));
    EXPECT_EQ(got.type, REG_DWORD);
    EXPECT_EQ(got.data.size(), 4u);
    EXPECT_EQ(win32::registry_flush_count(), 1u);
    // Opening does not create: a missing path gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Other", &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, EnumeratesKeysAndValues) {
    // Setting a value under A\B1 creates the parent A along the way, so A can be opened below.
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "A\\B1", "x", "one");
    win32::registry_create_key(HKEY_LOCAL_MACHINE, "A\\B2");
    HKEY key;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "A", &key), ERROR_SUCCESS);
    char name[8];
    EXPECT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "B1");
    EXPECT_EQ(RegEnumKeyA(key, 1, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "B2");
    // Index 2 is one past the two subkeys, ending enumeration with ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(RegEnumKeyA(key, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

// Each registry call that can fail answers the gate's code (or access denied) and changes
// nothing; closing a key never fails, so a refused call never strands a handle.
TEST(Registry, CallsFailWhereTheFaultGateSays) {
    win32::registry_set_dword(HKEY_CURRENT_CONFIG, "Display\\Settings", "VO", 7);
    win32::registry_create_key(HKEY_CURRENT_CONFIG, "Display\\Settings\\Sub");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value, name_size = 16;
    char name[16];
    const BYTE one[4] = {1, 0, 0, 0};
    // Starts non-null so the final check shows that a refused open wrote nullptr.
    HKEY other = reinterpret_cast<HKEY>(1);
    const std::pair<const char*, std::function<LONG()>> cases[] = {
        {"RegOpenKeyA", [&] { return RegOpenKeyA(HKEY_CURRENT_CONFIG, "Display", &other); }},
        {"RegOpenKeyExA", [&] { return RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display", 0, KEY_READ, &other); }},
        {"RegCreateKeyA", [&] { return RegCreateKeyA(HKEY_CURRENT_CONFIG, "Display\\New", &other); }},
        {"RegCreateKeyExA",
         [&] {
             return RegCreateKeyExA(HKEY_CURRENT_CONFIG, "Display\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &other, nullptr);
         }},
        {"RegQueryValueExA",
         [&] { return RegQueryValueExA(key, "VO", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size); }},
        {"RegSetValueExA", [&] { return RegSetValueExA(key, "VO", 0, REG_DWORD, one, 4); }},
        {"RegDeleteValueA", [&] { return RegDeleteValueA(key, "VO"); }},
        {"RegDeleteKeyA", [&] { return RegDeleteKeyA(key, "Sub"); }},
        {"RegEnumKeyA", [&] { return RegEnumKeyA(key, 0, name, sizeof name); }},
        {"RegEnumKeyExA", [&] { return RegEnumKeyExA(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr); }},
        {"RegEnumValueA", [&] { return RegEnumValueA(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr); }},
        {"RegFlushKey", [&] { return RegFlushKey(key); }},
    };
    for (const auto& [call, run] : cases) {
        SCOPED_TRACE(call);
        // The first arming returns the chosen code; the plain arming below returns
        // ERROR_ACCESS_DENIED.
        fault::fail_call(call, 0, 1, ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(run(), ERROR_NOT_ENOUGH_MEMORY);
        fault::fail_call(call);
        EXPECT_EQ(run(), ERROR_ACCESS_DENIED);
        // Only the key opened above stays open after each refusal.
        EXPECT_EQ(win32::registry_open_handles(), 1u);
    }
    EXPECT_EQ(other, nullptr) << "a refused open hands out no key";
    EXPECT_EQ(value, 0u);
    win32::RegValue stored;
    ASSERT_TRUE(win32::registry_get(HKEY_CURRENT_CONFIG, "Display\\Settings", "VO", &stored));
    EXPECT_EQ(stored.data[0], 7);
    EXPECT_TRUE(win32::registry_key_exists(HKEY_CURRENT_CONFIG, "Display\\Settings\\Sub"));
    EXPECT_FALSE(win32::registry_key_exists(HKEY_CURRENT_CONFIG, "Display\\New"));
    EXPECT_EQ(win32::registry_flush_count(), 0u);
    // Twelve calls, each failed twice, give 24 recorded failures.
    EXPECT_EQ(fault::failed_calls().size(), 24u);
    // Arms failure of every call from now on, to show that RegCloseKey still succeeds.
    fault::fail_nth(0, fault::Kind::Any, -1);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(win32::registry_open_handles(), 0u);
    EXPECT_EQ(fault::failed_calls().size(), 24u) << "closing passes no gate";
}
