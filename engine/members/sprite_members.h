// The member ids of Sprite, shared by its member table (sprite_members.cpp) and the class
// (graphics/sprite_class.cpp). An enumerator is spelt as scripts write the member; the collision,
// draw-effect and play constants are static members in id order from kSpriteFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class SpriteMember : std::int32_t {
  Set = 1, GetX, GetY, GetLeft, GetTop, GetRight, GetBottom, SetCollision, SetDrawEffect, Show, Hide, IsPointIn,
  IsColliding, GetFirstCollidingSprite, GetNextCollidingSprite, SetTransparent, SetAntiAliasing, SetLayer, GetLayer,
  MoveToBack, MoveToFront, MoveBackward, MoveForward, MoveBefore, MoveAfter, IsIn, IsOut, IsLeaving, IsEntering,
  SetScale, GetScaleX, GetScaleY, SetAngle, GetAngle, SetHotSpot, GetHotSpotX, GetHotSpotY, GetWidth, GetHeight,
  SetClipRect, IsVisible, Play, Stop, Pause, SetFrame, GetFrame, Resume, IsPlaying, IsPaused, GetNFrames, NextFrame,
  PrevFrame, SetSpeedFactor, GetSpeedFactor, SetPrivateData, GetPrivateData,
  // Constants (first static id 57).
  CMNONE = 58, CMBOX, CMFINE, DENONE, DESEMITRANSP, DEINVERTED, DEXOR, DEAND, DEOR, DEADD, REVERSE, LOOP_INFINITE,
};

inline constexpr std::int32_t kSpriteFirstStaticId = 57;
