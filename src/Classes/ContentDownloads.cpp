/*
 * Connects the view controller's content downloads to the backend client: URLs go out through
 * dataRequestWithURL and answers come back to contentDownloadFinished.
 */
#include "Classes/ContentDownloads.h"

#include <string>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Classes/Plonko3ViewController.h"
#include "Vexo/User/VexoUser.h"

void connectContentDownloads(BackendBridge& backend, Plonko3ViewController& controller)
{
    if (backend.user() == nullptr) return;
    // The handlers keep references, so both objects must outlive them. A refused URL is answered
    // at once, inside the call.
    controller.setContentDownloader([&backend, &controller](const std::string& url) {
        if (url.rfind("https://", 0) != 0 || backend.user() == nullptr) {
            controller.contentDownloadFinished(url, false, {});
            return;
        }
        backend.user()->dataRequestWithURL(url);
    });
    backend.setOtherDownloadHandler([&controller](const std::string& url, bool ok, const std::string& data) {
        controller.contentDownloadFinished(url, ok, std::vector<std::uint8_t>(data.begin(), data.end()));
    });
}
