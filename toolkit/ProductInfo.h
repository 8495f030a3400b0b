#pragma once
// The process-wide record of the running product: its maker, name, edition
// and three web links of the maker (store page, support request page, sales
// contact page), and where a product is installed.
//
// The company is fixed. The other fields are empty until the plug-in's
// initialisation stores them from texts of its own; this record only keeps
// them and hands them out. They are meant to be set during start-up, before
// other threads read them.

#include "toolkit/String.h"

namespace vantorel::toolkit {

class ProductInfo {
public:
    ProductInfo() = delete;

    // "Vantorel Technologies".
    static String company();

    static String productName();
    static String editionName();
    static String webLink1();  // store page
    static String webLink2();  // support request page
    static String webLink3();  // sales contact page

    static void setProductName(const String& name);
    static void setEditionName(const String& name);
    static void setWebLink1(const String& link);
    static void setWebLink2(const String& link);
    static void setWebLink3(const String& link);

    // The installation folder of a product: the value InstallPath of
    // HKEY_LOCAL_MACHINE "SOFTWARE\<company>\InstalledProducts\<productName>"
    // with a '/' appended unless it ends with '\' or '/'; when the product has
    // no such (non-empty) value, the folder of the running program's
    // executable, up to and including its last '/'. Empty when neither is known.
    static String installPath(const String& productName);
    // Only the registered folder of installPath: empty when the product has
    // no such value, so callers can tell a product that is not installed.
    static String registeredInstallPath(const String& productName);
};

} // namespace vantorel::toolkit
