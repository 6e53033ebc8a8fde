#pragma once

#include "model/ScreenplayElementList.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedText.h"

#include <QList>
#include <QMap>

// Whether an element edit the editor made against the lines it last drew can be made at the live heads as
// it stands: every line it changes, and (when it adds or takes away lines) the lines on either side of the
// stretch it changes, stand in the live script as the edit found them. Nobody else then touched what the edit touches, and writing it at
// the live heads gives the script a merge at the older heads would give, without a copy of the script at
// those heads. A changed line with a text shadow (the writer's text placed in another writer's merged
// line by an earlier edit) is never carried: its next edit must land through the shadow.
namespace NativeLiveEdit {

bool applies(const ScreenplayElementList& before, const ScreenplayElementList& after,
             const QList<NativeVisibleElement>& live, const QMap<qint64, NativeTextShadow>& shadows = {});

} // namespace NativeLiveEdit
