#pragma once

// The patch library on disk: records, paths, patch files, folders, the factory bank, the tag
// list and the factory notes.
#include "state/FactoryInstaller.h"
#include "state/FactoryNotes.h"
#include "state/FactoryResources.h"
#include "state/PatchEntry.h"
#include "state/PatchFile.h"
#include "state/PatchFolder.h"
#include "state/PatchFolderOperations.h"
#include "state/PatchLibrary.h"
#include "state/PatchLibraryLoader.h"
#include "state/PatchPaths.h"
#include "state/TagList.h"
