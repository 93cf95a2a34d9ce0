// Reading the entries of a loaded uninstall script into component profiles.
#pragma once

#include "scripts/inifile.h"
#include "scripts/profile.h"
#include "core/text.h"

// Buffer sizes of the script reader: a starter section's entries and a component
// section's items are read as multi-strings of these sizes; what does not fit is
// dropped.
enum { STARTER_BUFFER = 260, COMPONENT_BUFFER = 4096 };

// The starter section an entry came from.
enum ProfileKind { PROFILE_MANUFACTURER, PROFILE_DRIVER, PROFILE_CATCH_ALL, PROFILE_IGNORE };

// The driver section that the model variant chooses.
const char* DriverSectionName(int modelVariant);

// The items of section stem + "." + listName: sorted, de-duplicated. Returns whether
// at least one item was read.
bool ReadComponentList(const CIniFile& ini, const char* stem, const char* listName, CTextList& items);

// Builds the profile of one starter entry ("name[,stem[,number]]").
void BuildProfile(CComponentProfile& profile, const char* entry, const CIniFile& ini, const char* scriptPath,
                  ProfileKind kind);
