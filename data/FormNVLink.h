#pragma once
// The program's names of the local-racing import: the class TfrmNVLink and its one instance
// frmNVLink, through which the start-up, the refresh, the race card, the bet navigator and
// the Rakuten commands reach NV-Link (CheckNVOpen, ImportLatestData, RequestSokuhoOdds,
// GetFukuImage, ErrorText, IsBusy, RakutenLogin / Logout / Tohyo / Nyukin, ...). The import
// itself is TNVLinkImporter, without widgets.
#include "data/ClassNVLinkImporter.h"

class TfrmNVLink : public TNVLinkImporter {
public:
    using TNVLinkImporter::TNVLinkImporter;
};

// The instance while it exists, else null.
extern TfrmNVLink *frmNVLink;
