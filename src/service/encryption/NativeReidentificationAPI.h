#pragma once

// The calls that move cloud documents to new identifiers. The encryption controller only hands the
// object to NativeDocumentReidentification, which owns the calls; the service client implements them.
class NativeReidentificationAPI {
public:
    virtual ~NativeReidentificationAPI() = default;
};
