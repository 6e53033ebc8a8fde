#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The alerts the library window shows before a folder change.
namespace CloudFolderConfirmation {

// A warning alert, not yet shown: Delete “<name>”? with "Scripts inside move to Unfiled.", the
// buttons "Delete" (destructive, first) and "Cancel", and the folder symbol in the accent colour.
// The caller deletes only when the answer was the first button (confirmed()).
QMessageBox* deleting(const QString& name, QWidget* parent = nullptr);

// Whether the alert was answered with its first button; Escape and "Cancel" are not.
bool confirmed(const QMessageBox& alert);

} // namespace CloudFolderConfirmation
