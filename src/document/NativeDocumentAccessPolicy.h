#pragma once

// What the writer may do with an open script, as ten flags. The document computes it afresh at every
// read (ScreenplayDocument::accessPolicy), so a first share or a shared session that changes what is
// allowed shows at the next read.
struct NativeDocumentAccessPolicy {
    bool canCreate = true;
    bool canEdit = true;
    bool canEditTitlePage = true;
    bool canExportEditable = true;
    bool canExportPDF = true;
    bool canNavigate = true;
    bool canPrint = true;
    bool canRead = true;
    bool canSave = true;
    bool canViewTitlePage = true;

    friend bool operator==(const NativeDocumentAccessPolicy&, const NativeDocumentAccessPolicy&) = default;
};
