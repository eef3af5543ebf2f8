// Editor: a placeholder class of which no object exists; its names are known to the compiler
// and compile as members of Editor when written bare (first static id 11).
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerEditor, 0}

const MemberRecord kEditorMembers[] = {
    {kClassEditor, "Editor", kOwnerNone, 0},
    M(1, "GetFileName"),
    M(2, "SetModified"),
    M(3, "IsModified"),
    M(4, "GetDocumentTitle"),
    M(5, "SetDocumentTitle"),
    M(6, "OnMainMenu"),
    M(7, "EnableMainMenuItem"),
    M(8, "DisableMainMenuItem"),
    M(9, "OnActivate"),
    M(10, "OnDeactivate"),
    M(12, "ED_CLOSE"),
    M(13, "ED_SAVE"),
    M(14, "ED_PRINT"),
    M(15, "ED_PRINTPREVIEW"),
    M(16, "ED_PRINTSETUP"),
    M(17, "ED_UNDO"),
    M(18, "ED_REDO"),
    M(19, "ED_CUT"),
    M(20, "ED_COPY"),
    M(21, "ED_PASTE"),
    M(22, "ED_DELETE"),
    M(23, "ED_SELECTALL"),
    M(24, "ED_FIND"),
    M(25, "ED_FINDNEXT"),
    M(26, "ED_REPLACE"),
    M(27, "ED_HELP"),
    {0, nullptr, 0, 0},
};
