// QTime: ids 1 to 37 the shared window members, 38 to 116 its own, 118 to 127 the shared window
// constants and 128 to 135 the codec quality and type constants.
#include "engine/members/member_tables.h"
#include "engine/members/qtime_members.h"

// Builds the QTime table from two kinds of row. S rows carry a literal id and text and serve the
// shared window members and all the constants, while M rows take both from a QTimeMember
// enumerator and serve the members QTime adds. Both kinds produce the same record layout with no
// owner, so a reader of the table can't tell them apart.
#define S(id, name) {id, name, kOwnerNone, 0}
// This M takes one argument, so the shared lists in button_members.h, which call M with an id and
// a name, can't be expanded here. The # operator uses the enumerator exactly as spelt, so that
// spelling is the name stored for scripts.
#define M(name) {static_cast<std::int32_t>(QTimeMember::name), #name, kOwnerNone, 0}

// The S rows for ids 1 to 37 repeat the order and ids of SHARED_CONTROL_MEMBERS, so a change to a
// shared member has to be made in both places. The shared constants follow the same pattern as
// SHARED_CONTROL_CONSTANTS with 117 as first: NOBORDER is 118 and OKF_ALT is 127, and 117 itself
// has no row.
const MemberRecord kQTimeMembers[] = {
    {kClassQTime, "QTime", kOwnerNone, 0},
    S(1, "GetX"), S(2, "GetY"), S(3, "GetWidth"), S(4, "GetHeight"), S(5, "Show"), S(6, "Hide"),
    S(7, "IsVisible"), S(8, "SetPosition"), S(9, "SetSize"), S(10, "ToBack"), S(11, "SetTopMost"),
    S(12, "Enable"), S(13, "Disable"), S(14, "IsEnabled"), S(15, "SetText"), S(16, "GetText"),
    S(17, "ToFront"), S(18, "GetXMouse"), S(19, "GetYMouse"), S(20, "SetColor"), S(21, "SetBackColor"),
    S(22, "GetColor"), S(23, "GetBackColor"), S(24, "SetFont"), S(25, "GetFont"), S(26, "GetParentWindow"),
    S(27, "HasAttribute"), S(28, "SetPrivateData"), S(29, "GetPrivateData"), S(30, "GetXScreen"),
    S(31, "GetYScreen"), S(32, "GetXWindow"), S(33, "GetYWindow"), S(34, "SetFocus"), S(35, "HasFocus"),
    S(36, "OnKeyDown"), S(37, "OnKeyUp"),
    M(Play), M(Stop), M(Pause), M(Resume), M(OpenFile), M(Close), M(GetTime), M(ClearSelection),
    M(SaveAsFile), M(Undo), M(Cut), M(Copy), M(Paste), M(SelectAll), M(PlayReverse), M(GotoBegin),
    M(GotoEnd), M(GotoTime), M(StepFrame), M(SetLooping), M(IsLooping), M(SetVolume), M(GetDuration),
    M(ShowPlayBar), M(HidePlayBar), M(GetMovieNativeWidth), M(GetMovieNativeHeight), M(GetMoviesError),
    M(GetVolume), M(AttachMovieController), M(IsControllerAttached), M(DetachMovieController),
    M(CreateEmptyMovie), M(BeginVideoEdit), M(EndVideoEdit), M(AppendVideoFrame), M(InsertMovieSegment),
    M(DeleteMovieSegment), M(GetFileNamePreview), M(GotToVRNode), M(GetCurrentVRNode), M(VRPointToHotSpotID),
    M(VREnableHotSpot), M(VRGetVisibleHotSpots), M(VRGetNVisibleHotSpots), M(VRSetMouseOverTracking),
    M(VRGetMouseOverTracking), M(VRSetMouseDownTracking), M(VRGetMouseDownTracking), M(ChooseEffectDialog),
    M(ImportMovie), M(ExportMovieToDV), M(HasSoundTrack), M(HasVideoTrack), M(VRDisableHotSpot),
    M(VREnableAllHotSpot), M(VRDisableAllHotSpot), M(BlurEffect), M(ColorStyleEffect), M(ColorTintEffect),
    M(EdgeDetectionEffect), M(EmbossEffect), M(FilmNoiseEffect), M(RGBBalanceEffect), M(RippleEffect),
    M(SharpenEffect), M(CloudEffect), M(FireEffect), M(EffectFromDialog), M(SetPlaySelection),
    M(GetPlaySelection), M(SetSelection), M(OnLeavingNode), M(OnEnteringNode), M(OnEnteringHotSpot),
    M(OnMovingWithinHotSpot), M(OnLeavingHotSpot), M(IsVRMovie), M(ExportMovieToAVI),
    S(118, "NOBORDER"), S(119, "TABSTOP"), S(120, "STATICEDGE"), S(121, "VSCROLL"), S(122, "HSCROLL"),
    S(123, "HIDDEN"), S(124, "BORDER"), S(125, "OKF_SHIFT"), S(126, "OKF_CONTROL"), S(127, "OKF_ALT"),
    S(128, "CODEC_LOWQUALITY"), S(129, "CODEC_NORMALQUALITY"), S(130, "CODEC_HIGHQUALITY"),
    S(131, "CODEC_CINEPAK"), S(132, "CODEC_GRAPHICS"), S(133, "CODEC_ANIMATION"), S(134, "CODEC_VIDEO"),
    S(135, "CODEC_COMPVIDEO"),
    {0, nullptr, 0, 0},
};
