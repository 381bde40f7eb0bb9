#pragma once

#include <string>

class VexoHTTPRequest;

// Told how a VexoHTTPRequest ends; all on the main thread.
class VexoHTTPRequestDelegate {
public:
    virtual ~VexoHTTPRequestDelegate() = default;
    virtual void httpRequestDidFinishLoading(VexoHTTPRequest& request) = 0;
    virtual void httpRequestDidFailWithError(VexoHTTPRequest& request, const std::string& error) = 0;
    // The whole percentage received, each time it changes (once, 0, when the
    // length is unknown).
    virtual void httpRequestChangedCompleteProgress(VexoHTTPRequest& /*request*/, unsigned /*percent*/) {}
};
