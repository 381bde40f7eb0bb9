// Answers of the publisher backend: property lists (XML or binary) read into
// a call's answer, its accessors, and written back.
#include "FuzzSupport.h"
#include "Platform/PropertyList.h"
#include "Vexo/Network/VexoBackendResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    bool isAnswer = false;
    Platform::PropertyList answer = VexoBackendResponse::answerFromBytes(FuzzSupport::text(data, size), isAnswer);
    if (isAnswer) {
        Platform::PropertyList again;
        Platform::PropertyList::parse(answer.toBinary(), again);
        answer.toXml();
    }
    auto call = VexoBackendResponse::create(nullptr, {});
    call->setResponse(answer);
    call->ok();
    call->statusText();
    call->content();
    return 0;
}
