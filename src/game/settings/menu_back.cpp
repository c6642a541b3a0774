/*
 * Polls Cancel each tick and clicks the assigned button only while it is interactable; an unset
 * button is ignored.
 */
#include "game/settings/menu_back.h"

#include "engine/core/reflection.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"

VARNOK_COMPONENT(CancelClicksButton, engine::Behaviour) { t.Field("button", &CancelClicksButton::button); }

void CancelClicksButton::OnTick() {
  if (button && button->IsInteractable() && engine::Input::GetButtonDown("Cancel")) button->Click();
}
