#pragma once
// What the simple "GeoRegister" dialog's window tests share: a fixture that
// makes the dialog (wx started) and deletes it after the test, beside the
// selectors' choosing and pressing helpers.
#include "coordsel/SimpleCoordSelectorDlg.h"
#include "coordsel/tests/gui/SelectorWindow.h"

#include "plugin/tests/support/WxTestSession.h"

#include <gtest/gtest.h>

namespace vantorel::coordsel::guitest {

class SimpleDialogWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted()); }
    void TearDown() override { delete dialog; }

    // A new dialog in map mode; one made before in the test goes first.
    SimpleCoordSelectorDlg& open() {
        delete dialog;
        dialog = new SimpleCoordSelectorDlg(nullptr);
        return *dialog;
    }

    SimpleCoordSelectorDlg* dialog = nullptr;
};

} // namespace vantorel::coordsel::guitest
