#include "toolkit/ProductInfo.h"

#include "toolkit/RegistrySettings.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace vantorel::toolkit {

namespace {

// The InstallPath value is read into a buffer of 261 UTF-16 units; a longer
// value is not a folder we can use, as with a value that is missing.
constexpr size_t kInstallPathLimit = 522;

struct Fields {
    std::mutex lock;
    const String company{"Vantorel Technologies"};
    String productName;
    String editionName;
    String webLinks[3];
};

// Made on first use, which the library's own start-up code (and at the latest
// the plug-in's initialisation) triggers before other threads run.
Fields& fields() {
    static Fields instance;
    return instance;
}

String get(String Fields::*field) {
    Fields& f = fields();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.*field;
}

void set(String Fields::*field, const String& value) {
    Fields& f = fields();
    std::lock_guard<std::mutex> guard(f.lock);
    f.*field = value;
}

String getLink(int index) {
    Fields& f = fields();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.webLinks[index];
}

void setLink(int index, const String& value) {
    Fields& f = fields();
    std::lock_guard<std::mutex> guard(f.lock);
    f.webLinks[index] = value;
}

// The registered installation folder, or the empty text.
String registeredFolder(const String& productName) {
    RegKey key;
    const String path = "SOFTWARE\\" + ProductInfo::company() + "\\InstalledProducts\\" + productName;
    platform::RegistryValue value;
    if (key.open(platform::Hive::LocalMachine, path) != platform::RegistryStatus::Ok ||
        key->readValue("InstallPath", value) != platform::RegistryStatus::Ok ||
        value.type != platform::RegistryType::Text || value.data.size() > kInstallPathLimit)
        return String();
    String folder = registryTextFromUtf16(value.data);
    if (!folder.isEmpty() && !folder.endsWith("\\") && !folder.endsWith("/"))
        folder += '/';
    return folder;
}

// The executable's folder with its trailing '/', its bytes as the system
// gives them. The whole path is read, however long, so the folder is never
// one cut short.
String executableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return String();
        if (size_t(n) < buffer.size()) {
            const std::string path(buffer.data(), size_t(n));
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return String();
            String folder;
            folder.assignBytes(path.data(), unsigned(slash + 1));
            return folder;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

String ProductInfo::company() { return fields().company; }

String ProductInfo::productName() { return get(&Fields::productName); }
String ProductInfo::editionName() { return get(&Fields::editionName); }
String ProductInfo::webLink1() { return getLink(0); }
String ProductInfo::webLink2() { return getLink(1); }
String ProductInfo::webLink3() { return getLink(2); }

void ProductInfo::setProductName(const String& name) { set(&Fields::productName, name); }
void ProductInfo::setEditionName(const String& name) { set(&Fields::editionName, name); }
void ProductInfo::setWebLink1(const String& link) { setLink(0, link); }
void ProductInfo::setWebLink2(const String& link) { setLink(1, link); }
void ProductInfo::setWebLink3(const String& link) { setLink(2, link); }

String ProductInfo::installPath(const String& productName) {
    const String registered = registeredFolder(productName);
    return registered.isEmpty() ? executableFolder() : registered;
}

String ProductInfo::registeredInstallPath(const String& productName) { return registeredFolder(productName); }

} // namespace vantorel::toolkit
