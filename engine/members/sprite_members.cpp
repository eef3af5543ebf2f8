// Sprite: members 1 to 56 on a Sprite object and the constants 58 to 69. The ids: sprite_members.h.
#include "engine/members/member_tables.h"
#include "engine/members/sprite_members.h"

// Builds the name table for Sprite's members and constants; both kinds go through the same macro,
// because SpriteMember holds them all.
#define M(name) {static_cast<std::int32_t>(SpriteMember::name), #name, kOwnerNone, 0}

// SpriteMember numbers its entries by position, so an enumerator inserted there shifts the ids
// after it, and the records follow because M reads the enumerator. GetPrivateData comes out as 56,
// CMNONE restarts the count at 58, and LOOP_INFINITE ends it at 69.
const MemberRecord kSpriteMembers[] = {
    {kClassSprite, "Sprite", kOwnerNone, 0},
    M(Set), M(GetX), M(GetY), M(GetLeft), M(GetTop), M(GetRight), M(GetBottom), M(SetCollision), M(SetDrawEffect),
    M(Show), M(Hide), M(IsPointIn), M(IsColliding), M(GetFirstCollidingSprite), M(GetNextCollidingSprite),
    M(SetTransparent), M(SetAntiAliasing), M(SetLayer), M(GetLayer), M(MoveToBack), M(MoveToFront),
    M(MoveBackward), M(MoveForward), M(MoveBefore), M(MoveAfter), M(IsIn), M(IsOut), M(IsLeaving), M(IsEntering),
    M(SetScale), M(GetScaleX), M(GetScaleY), M(SetAngle), M(GetAngle), M(SetHotSpot), M(GetHotSpotX),
    M(GetHotSpotY), M(GetWidth), M(GetHeight), M(SetClipRect), M(IsVisible), M(Play), M(Stop), M(Pause),
    M(SetFrame), M(GetFrame), M(Resume), M(IsPlaying), M(IsPaused), M(GetNFrames), M(NextFrame), M(PrevFrame),
    M(SetSpeedFactor), M(GetSpeedFactor), M(SetPrivateData), M(GetPrivateData),
    M(CMNONE), M(CMBOX), M(CMFINE), M(DENONE), M(DESEMITRANSP), M(DEINVERTED), M(DEXOR), M(DEAND), M(DEOR),
    M(DEADD), M(REVERSE), M(LOOP_INFINITE),
    {0, nullptr, 0, 0},
};
