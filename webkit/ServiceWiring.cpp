#include "webkit/ServiceWiring.h"

#include "guikit/WxText.h"
#include "host/AVMenu.h"
#include "plugin/ShellServices.h"
#include "webkit/FormLockClient.h"
#include "webkit/ProtectedMode.h"
#include "webkit/QmzClient.h"
#include "webkit/SaveAsCollaboration.h"

namespace vantorel::webkit {

namespace {

// The collaboration-manager client is built on the first call that needs
// it; stopping at unload leaves a client that was never built alone.
void wireQmzClient(plugin::ShellServices& services) {
    using qmzkit::QmzClient;
    services.qmzClientRunning = [] { return QmzClient::instance().running(); };
    services.favoriteForms = [](toolkit::StringVec& forms) { return QmzClient::instance().favoriteForms(forms); };
    services.qmzInstallFolder = &QmzClient::installFolder;
    services.qmzLaunch = [] { return QmzClient::instance().launch(); };
    services.unlockForm = [](const toolkit::String& schemaId) { QmzClient::instance().unlockForm(schemaId); };
    services.stopQmzClient = [] {
        if (QmzClient* client = QmzClient::existing())
            client->stop();
    };
}

// The form locks follow the documents from the first will-open notice on;
// the Save As item joins the host's menus at start-up.
void wireCollaborationFiles(plugin::ShellServices& services) {
    services.makeFormLockClient = [] { webkit::Client::instance(); };
    services.readerProtectedMode = &webkit::queryReaderProtectedMode;
    services.saveAsCollaborationFile = [] { webkit::onSaveAsCollaborationFile(); };
    services.addSaveAsCollaborationItem = [] {
        webkit::SaveAsMenuLocator locator(host::avAppGetMenubar());
        locator.addItem(guikit::translatedText("Vanto&rel Collaboration File"));
    };
}

} // namespace

void wireShellServices(plugin::ShellServices& services) {
    wireQmzClient(services);
    wireCollaborationFiles(services);
}

} // namespace vantorel::webkit
