#pragma once
// The program's names of the JRA import: the class TfrmJVLink and its one instance
// frmJVLink, through which the start-up, the refresh, the race card and the bet navigator
// reach JV-Link (CheckJVOpen, ImportLatestData, RequestSokuhoOdds, GetFukuImage, ErrorText,
// IsBusy, ...). The import itself is TJVLinkImporter, without widgets.
#include "data/ClassJVLinkImporter.h"

class TfrmJVLink : public TJVLinkImporter {
public:
    using TJVLinkImporter::TJVLinkImporter;
};

// The instance while it exists, else null.
extern TfrmJVLink *frmJVLink;
