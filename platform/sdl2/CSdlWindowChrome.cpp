#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "platform/sdl2/CSdlGraphics.h"
#include "platform/sdl2/CSdlUserInterface.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cfloat>
#include <deque>
#include <filesystem>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <strings.h>

namespace
{

constexpr size_t FIELD_SIZE = 260;       // bytes of an edit field, terminator included
constexpr int MENU_BAR_HEIGHT = 19;      // pixels
constexpr int STATUS_BAR_HEIGHT = 24;    // pixels
constexpr int MODELESS_DIALOG_LEFT = 60; // pixels from the window's left edge
constexpr int QUIET_PASSES = 2;          // passes without an event before the window may idle
constexpr int SMALLEST_STATUS_FONT = 8;  // pixels, for a status line that is too long
constexpr const char* MORE_MENUS = ">>"; // holds the menus a narrow window has no room for
constexpr float FORM_FIELD_WIDTH = 160;  // pixels of a modeless dialog's edit field

int virtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_F1 && key <= SDLK_F12)
    {
        return VK_F1 + static_cast<int>(key - SDLK_F1);
    }
    if (key >= SDLK_a && key <= SDLK_z)
    {
        return 'A' + static_cast<int>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9)
    {
        return '0' + static_cast<int>(key - SDLK_0);
    }
    switch (key)
    {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    default:
        return 0;
    }
}

uint32_t heldButtons(uint32_t sdlState)
{
    uint32_t flags = 0;
    flags |= (sdlState & SDL_BUTTON_LMASK) != 0 ? MOUSE_LEFT_FLAG : 0;
    flags |= (sdlState & SDL_BUTTON_RMASK) != 0 ? MOUSE_RIGHT_FLAG : 0;
    return flags;
}

void copyToField(std::array<char, FIELD_SIZE>& buffer, const std::string& text)
{
    std::snprintf(buffer.data(), buffer.size(), "%s", text.c_str());
}

// Whether a file name matches a filter pattern such as "*.msa" (case ignored).
bool matchesPattern(const std::string& name, const std::string& pattern)
{
    if (pattern == "*.*" || pattern == "*")
    {
        return true;
    }
    const std::string suffix = pattern.substr(pattern.find('*') == 0 ? 1 : 0);
    return name.size() >= suffix.size() &&
           strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

// The ramp's rows one pixel each, 100 pixels wide; while the left button is held on it, the row
// under the pointer (kept within the ramp); -1 otherwise.
int drawColourRamp(const ColourRamp& ramp)
{
    constexpr float WIDTH = 100.0f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float height = float(std::max<size_t>(ramp.rows.size(), 1));
    ImGui::InvisibleButton(("##ramp" + std::to_string(ramp.controlId)).c_str(),
                           ImVec2(WIDTH, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (size_t row = 0; row < ramp.rows.size(); ++row)
    {
        const uint32_t c = ramp.rows[row];
        const float y = origin.y + float(row);
        draw->AddRectFilled(ImVec2(origin.x, y), ImVec2(origin.x + WIDTH, y + 1.0f),
                            IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0xFF));
    }
    if (!ImGui::IsItemActive() || ramp.rows.empty())
    {
        return -1;
    }
    const float y = ImGui::GetIO().MousePos.y - origin.y;
    return std::clamp(int(y), 0, int(ramp.rows.size()) - 1);
}

// A 34 x 34 button showing the picture's cells one pixel each, each row's runs as one rectangle;
// true when clicked.
bool drawPictureButton(const PictureButton& button, bool focused)
{
    constexpr int SIDE = 32;
    ImGui::PushID(button.controlId);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##picture", ImVec2(SIDE + 2, SIDE + 2));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 frame = ImGui::GetColorU32(focused || ImGui::IsItemHovered() ? ImGuiCol_ButtonActive
                                                                             : ImGuiCol_Button);
    draw->AddRectFilled(origin, ImVec2(origin.x + SIDE + 2, origin.y + SIDE + 2), frame);
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    for (int row = 0; row < SIDE && button.picture.size() == size_t(SIDE * SIDE); ++row)
    {
        for (int column = 0; column < SIDE;)
        {
            const uint8_t* cells = &button.picture[size_t(row * SIDE)];
            if (cells[column] == 0)
            {
                ++column;
                continue;
            }
            const int start = column;
            while (column < SIDE && cells[column] != 0)
            {
                ++column;
            }
            const float x = origin.x + 1;
            const float y = origin.y + 1 + float(row);
            draw->AddRectFilled(ImVec2(x + float(start), y), ImVec2(x + float(column), y + 1), ink);
        }
    }
    ImGui::PopID();
    return clicked;
}

// The events of the window itself and of its keyboard and pointer.
bool isWindowInput(uint32_t type)
{
    switch (type)
    {
    case SDL_WINDOWEVENT:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// Whether the key went down in this frame (its first press, not a repeat).
bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// Enter and Esc press a dialog's default buttons, as in the system's own dialogs, while the
// dialog itself (not a list it opened) has the keyboard.
bool enterPressed()
{
    return ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
           (keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_KeyPadEnter));
}

bool escapePressed()
{
    return ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
           keyPressed(ImGuiKey_Escape);
}

void drawMenuItems(const MenuPopup& popup,
                   const WindowChrome& state,
                   std::deque<WindowEvent>& pending)
{
    for (const MenuItem& item : popup.items)
    {
        if (item.commandId == 0)
        {
            ImGui::Separator();
            continue;
        }
        const auto check = state.menuChecks.find(item.commandId);
        const bool checked = check != state.menuChecks.end() && check->second;
        if (ImGui::MenuItem(withoutAcceleratorMarks(item.text).c_str(), nullptr, checked))
        {
            pending.push_back({WindowEventKind::COMMAND, item.commandId});
        }
    }
}

// How many of the menus fit the menu bar whole; the rest go into the ">>" menu at its end.
size_t menusThatFit(const std::vector<MenuPopup>& popups, float barWidth)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto width = [&](const std::string& title)
    { return ImGui::CalcTextSize(title.c_str()).x + style.ItemSpacing.x * 2.0f; };
    float used = style.FramePadding.x;
    for (const MenuPopup& popup : popups)
    {
        used += width(withoutAcceleratorMarks(popup.title));
    }
    if (used <= barWidth)
    {
        return popups.size();
    }
    used = style.FramePadding.x + width(MORE_MENUS);
    size_t fitting = 0;
    while (fitting < popups.size() &&
           used + width(withoutAcceleratorMarks(popups[fitting].title)) <= barWidth)
    {
        used += width(withoutAcceleratorMarks(popups[fitting].title));
        ++fitting;
    }
    return fitting;
}

// A status line too long for the bar: runs of blanks shortened first, then the largest of the
// smaller fonts that it fits in (the smallest when none does).
void drawStatusText(const std::string& text, float room)
{
    std::string shown = text;
    if (ImGui::CalcTextSize(shown.c_str()).x > room)
    {
        std::string squeezed;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            if (!(shown[i] == ' ' && i >= 2 && shown[i - 1] == ' ' && shown[i - 2] == ' '))
            {
                squeezed += shown[i];
            }
        }
        shown = squeezed;
    }
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    ImFont* font = ImGui::GetFont();
    for (int i = 1; i < fonts.Size &&
                    font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, shown.c_str()).x > room;
         ++i)
    {
        font = fonts[i];
    }
    ImGui::PushFont(font);
    ImGui::TextUnformatted(shown.c_str());
    ImGui::PopFont();
}

} // namespace

void CSdlUserInterface::attach(CSdlGraphics& graphics)
{
    m_graphics = &graphics;
    if (graphics.window() == nullptr)
    {
        return;
    }
    // The font, then the same font made at each smaller size for a status line too long for its
    // bar: a font drawn smaller than it was made loses rows and columns of its glyphs' pixels.
    ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    fonts.AddFontDefault();
    for (int size = int(fonts.ConfigData[0].SizePixels) - 1; size >= SMALLEST_STATUS_FONT; --size)
    {
        ImFontConfig config;
        config.SizePixels = float(size);
        fonts.AddFontDefault(&config);
    }
}

void CSdlUserInterface::setWindowTitle(const std::string& title)
{
    CUserInterface::setWindowTitle(title);
    if (m_graphics != nullptr && m_graphics->window() != nullptr)
    {
        SDL_SetWindowTitle(m_graphics->window(), title.c_str());
    }
}

void CSdlUserInterface::showProgressBox(const std::string& text)
{
    CUserInterface::showProgressBox(text);
    if (m_graphics != nullptr)
    {
        m_graphics->setInterfaceDrawer([this] { drawChrome(); });
        m_graphics->presentInterface();
    }
}

void CSdlUserInterface::translate(const SDL_Event& event)
{
    const ImGuiIO& io = ImGui::GetIO();
    const size_t before = m_pending.size();
    switch (event.type)
    {
    case SDL_QUIT:
        // The close box: the program may ask first and refuse.
        m_pending.push_back({WindowEventKind::CLOSE});
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            const int active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
            m_pending.push_back({WindowEventKind::ACTIVATE_APP, active});
        }
        break;
    case SDL_KEYDOWN:
        // An open menu takes the keys as the system's menus do: Esc closes it and no key
        // reaches the window meanwhile.
        if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopup))
        {
            m_closeMenus = m_closeMenus || event.key.keysym.sym == SDLK_ESCAPE;
            break;
        }
        [[fallthrough]];
    case SDL_KEYUP:
        // Keys typed into a modeless dialog are the dialog's, as the system's own dialogs keep
        // them.
        if (!io.WantCaptureKeyboard && !m_dialogHasKeys && virtualKeyOf(event.key.keysym.sym) != 0)
        {
            m_pending.push_back(
                {event.type == SDL_KEYDOWN ? WindowEventKind::KEY_DOWN : WindowEventKind::KEY_UP,
                 virtualKeyOf(event.key.keysym.sym)});
        }
        break;
    case SDL_MOUSEMOTION:
        if (!io.WantCaptureMouse)
        {
            int x = 0;
            int y = 0;
            m_graphics->windowToPicture(event.motion.x, event.motion.y, x, y);
            m_pending.push_back(
                {WindowEventKind::MOUSE_MOVE, 0, x, y, heldButtons(event.motion.state)});
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!io.WantCaptureMouse &&
            (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT))
        {
            const bool left = event.button.button == SDL_BUTTON_LEFT;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            int x = 0;
            int y = 0;
            m_graphics->windowToPicture(event.button.x, event.button.y, x, y);
            m_pending.push_back(
                {left ? (down ? WindowEventKind::LBUTTON_DOWN : WindowEventKind::LBUTTON_UP)
                      : (down ? WindowEventKind::RBUTTON_DOWN : WindowEventKind::RBUTTON_UP),
                 0, x, y});
        }
        break;
    default:
        break;
    }
    // Whatever else reaches the window is a message too: one that a menu, a bar or a dialog
    // took, or the pointer leaving the window, ends the pointer's last move, so the brush no
    // longer glides by it.
    if (m_pending.size() == before && isWindowInput(event.type))
    {
        m_pending.push_back({WindowEventKind::OTHER});
    }
}

bool CSdlUserInterface::readEvent(WindowEvent& event)
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return false;
    }
    if (!m_polled)
    {
        m_polled = true;
        SDL_Event sdlEvent;
        bool any = false;
        while (SDL_PollEvent(&sdlEvent) != 0)
        {
            ImGui_ImplSDL2_ProcessEvent(&sdlEvent);
            translate(sdlEvent);
            any = true;
        }
        m_quietPasses = any ? 0 : std::min(m_quietPasses + 1, QUIET_PASSES);
    }
    if (!m_pending.empty())
    {
        event = m_pending.front();
        m_pending.pop_front();
        return true;
    }
    // The pass is over: show the chrome once; the menu's choices arrive in the next pass.
    m_polled = false;
    m_graphics->setChromeMargins(chrome().menuId != 0 ? MENU_BAR_HEIGHT : 0,
                                 chrome().hasStatusBar ? STATUS_BAR_HEIGHT : 0);
    m_graphics->setInterfaceDrawer([this] { drawChrome(); });
    // A quiet pass that drew nothing new leaves the window as it is; an open menu, which holds
    // the frames, is drawn in every pass, as it takes some frames to appear.
    m_graphics->finishPass(m_quietPasses < QUIET_PASSES || holdsFrames());
    return false;
}

bool CSdlUserInterface::mayIdle() const
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return false;
    }
    return m_graphics->isHidden() ||
           (m_quietPasses >= QUIET_PASSES &&
            (m_graphics->pictureUnchanged() || !m_graphics->showedPictureLastPass()));
}

bool CSdlUserInterface::holdsFrames() const
{
    // Only menus open as popups outside a modal window's own loop.
    return m_graphics != nullptr && m_graphics->window() != nullptr &&
           ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopup);
}

bool CSdlUserInterface::waitForEvent(uint32_t milliseconds)
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return true;
    }
    if (m_graphics->isHidden())
    {
        // Shown or restored again, the window gets an event.
        return SDL_WaitEvent(nullptr) != 0;
    }
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds)) != 0;
}

void CSdlUserInterface::drawChrome()
{
    const WindowChrome& state = chrome();
    const auto menu = state.menus.find(state.menuId);
    if (m_closeMenus)
    {
        m_closeMenus = false;
        ImGui::ClosePopupsExceptModals();
    }
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    if (menu != state.menus.end() && ImGui::BeginMainMenuBar())
    {
        // A window too narrow for every menu keeps the last ones whole in the ">>" menu.
        const std::vector<MenuPopup>& popups = menu->second;
        const size_t fitting = menusThatFit(popups, size.x);
        for (size_t i = 0; i < fitting; ++i)
        {
            if (ImGui::BeginMenu(withoutAcceleratorMarks(popups[i].title).c_str()))
            {
                drawMenuItems(popups[i], state, m_pending);
                ImGui::EndMenu();
            }
        }
        if (fitting < popups.size() && ImGui::BeginMenu(MORE_MENUS))
        {
            for (size_t i = fitting; i < popups.size(); ++i)
            {
                if (ImGui::BeginMenu(withoutAcceleratorMarks(popups[i].title).c_str()))
                {
                    drawMenuItems(popups[i], state, m_pending);
                    ImGui::EndMenu();
                }
            }
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    const ImGuiWindowFlags fixed =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
    if (state.hasStatusBar)
    {
        ImGui::SetNextWindowPos(ImVec2(0, size.y - STATUS_BAR_HEIGHT));
        ImGui::SetNextWindowSize(ImVec2(size.x, STATUS_BAR_HEIGHT));
        // A narrow frame leaves the line the most room.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 5));
        ImGui::Begin("##status", nullptr, fixed);
        ImGui::PopStyleVar();
        drawStatusText(state.statusText, size.x - 8.0f);
        ImGui::End();
    }
    if (state.hasToolBar)
    {
        ImGui::Begin("Tool Bar", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        int column = 0;
        for (const auto& [control, icon] : state.toolButtonIcons)
        {
            // A button shows its name in place of its icon, pressed while its layer is on; one
            // without a name does nothing and shows blank.
            const auto face = state.toolButtonFaces.find(control);
            const bool named = face != state.toolButtonFaces.end();
            const std::string label = (named ? face->second.label : std::to_string(icon)) + "##" +
                                      std::to_string(control);
            const bool checked = named && face->second.checked;
            const bool idle = named && face->second.label.empty();
            if (checked)
            {
                ImGui::PushStyleColor(ImGuiCol_Button,
                                      ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            }
            ImGui::BeginDisabled(idle);
            if (ImGui::Button(label.c_str(), ImVec2(72, 24)))
            {
                m_pending.push_back({WindowEventKind::COMMAND, control});
            }
            ImGui::EndDisabled();
            if (checked)
            {
                ImGui::PopStyleColor();
            }
            if (named && !face->second.tooltip.empty() &&
                ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            {
                ImGui::SetTooltip("%s", face->second.tooltip.c_str());
            }
            if (++column % 3 != 0)
            {
                ImGui::SameLine();
            }
        }
        ImGui::End();
    }
    if (state.progressText)
    {
        ImGui::SetNextWindowPos(ImVec2(size.x / 2, size.y / 2), 0, ImVec2(0.5f, 0.5f));
        ImGui::Begin("One Moment", nullptr, ImGuiWindowFlags_AlwaysAutoResize | fixed);
        ImGui::TextUnformatted(state.progressText->c_str());
        ImGui::End();
    }
    struct TypedText
    {
        int templateId;
        int controlId;
        std::string text;
    };
    std::vector<TypedText> typed;
    std::vector<FormEntry> entries;
    m_dialogHasKeys = false;
    for (const auto& [templateId, dialog] : state.dialogs)
    {
        const std::string title = dialog.title + "##" + std::to_string(templateId);
        if (dialog.belowDrawingArea)
        {
            ImGui::SetNextWindowPos(ImVec2(0, size.y - STATUS_BAR_HEIGHT), ImGuiCond_Appearing,
                                    ImVec2(0, 1));
        }
        else if (dialog.atRightEdge)
        {
            ImGui::SetNextWindowPos(ImVec2(size.x, MENU_BAR_HEIGHT), ImGuiCond_Appearing,
                                    ImVec2(1, 0));
        }
        else
        {
            ImGui::SetNextWindowPos(ImVec2(MODELESS_DIALOG_LEFT, MENU_BAR_HEIGHT),
                                    ImGuiCond_Appearing);
        }
        // A long dialog scrolls inside the drawing area, so its last row and its "Done" button
        // stay on the screen.
        ImGui::SetNextWindowSizeConstraints(
            ImVec2(0, 0), ImVec2(size.x, size.y - MENU_BAR_HEIGHT - STATUS_BAR_HEIGHT));
        ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        m_dialogHasKeys =
            m_dialogHasKeys || ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        for (const PictureButton& button : dialog.buttons)
        {
            if (!button.startsRow && &button != &dialog.buttons.front())
            {
                ImGui::SameLine();
            }
            if (drawPictureButton(button, button.controlId == dialog.focusedButton))
            {
                m_pending.push_back({WindowEventKind::DIALOG_BUTTON, button.controlId, templateId});
            }
        }
        for (const ArrowRow& row : dialog.rows)
        {
            const auto text = dialog.texts.find(row.textId);
            ImGui::TextUnformatted(row.label.c_str());
            ImGui::SameLine(200);
            ImGui::TextUnformatted(text != dialog.texts.end() ? text->second.c_str() : "");
            ImGui::SameLine(260);
            const std::string id = std::to_string(row.arrowId);
            if (ImGui::ArrowButton(("##up" + id).c_str(), ImGuiDir_Up))
            {
                m_pending.push_back({WindowEventKind::DIALOG_ARROW, row.arrowId, templateId, 1});
            }
            ImGui::SameLine();
            if (ImGui::ArrowButton(("##down" + id).c_str(), ImGuiDir_Down))
            {
                m_pending.push_back({WindowEventKind::DIALOG_ARROW, row.arrowId, templateId, -1});
            }
        }
        if (dialog.ramp)
        {
            const int row = drawColourRamp(*dialog.ramp);
            if (row >= 0)
            {
                m_pending.push_back(
                    {WindowEventKind::DIALOG_RAMP, dialog.ramp->controlId, templateId, row});
            }
            ImGui::SameLine();
            ImGui::BeginGroup();
            ImGui::TextUnformatted(dialog.ramp->topLabel.c_str());
        }
        for (const int edit : dialog.edits)
        {
            const auto text = dialog.texts.find(edit);
            std::array<char, FIELD_SIZE> buffer{};
            copyToField(buffer, text != dialog.texts.end() ? text->second : "");
            if (dialog.ramp)
            {
                ImGui::Dummy(ImVec2(0.0f, float(dialog.ramp->rows.size()) / 2.0f - 40.0f));
            }
            ImGui::SetNextItemWidth(60.0f);
            if (ImGui::InputText(("##edit" + std::to_string(edit)).c_str(), buffer.data(),
                                 buffer.size()))
            {
                typed.push_back({templateId, edit, buffer.data()});
            }
        }
        if (dialog.ramp)
        {
            ImGui::Dummy(ImVec2(0.0f, float(dialog.ramp->rows.size()) / 2.0f - 40.0f));
            ImGui::TextUnformatted(dialog.ramp->bottomLabel.c_str());
            ImGui::EndGroup();
        }
        drawDialogForm(templateId, dialog, entries);
        if (dialog.hasDone && ImGui::Button("Done"))
        {
            m_pending.push_back({WindowEventKind::DIALOG_DONE, 0, templateId});
        }
        ImGui::End();
    }
    // What was typed into the dialogs' edit fields is kept once the drawing is over.
    for (const TypedText& text : typed)
    {
        setDialogText(text.templateId, text.controlId, text.text);
    }
    // What the user typed or checked goes into the dialogs once they are all drawn.
    for (const FormEntry& entry : entries)
    {
        entry.isCheck ? setDialogCheck(entry.templateId, entry.controlId, entry.checked)
                      : setDialogText(entry.templateId, entry.controlId, entry.text);
    }
    if (m_modal && m_modal())
    {
        m_modal = nullptr;
    }
}

void CSdlUserInterface::drawDialogForm(int templateId,
                                       const ModelessDialog& dialog,
                                       std::vector<FormEntry>& entries)
{
    for (const DialogField& field : dialog.fields)
    {
        const std::string label =
            withoutAcceleratorMarks(field.label) + "##" + std::to_string(field.controlId);
        if (field.isCheckBox)
        {
            bool checked = field.checked;
            if (ImGui::Checkbox(label.c_str(), &checked))
            {
                entries.push_back({templateId, field.controlId, true, checked, {}});
            }
            continue;
        }
        std::array<char, FIELD_SIZE> text{};
        copyToField(text, field.text);
        ImGui::SetNextItemWidth(FORM_FIELD_WIDTH);
        if (ImGui::InputText(label.c_str(), text.data(), text.size()))
        {
            entries.push_back({templateId, field.controlId, false, false, text.data()});
        }
    }
    for (const TextButton& button : dialog.textButtons)
    {
        if (!button.startsRow && &button != &dialog.textButtons.front())
        {
            ImGui::SameLine();
        }
        const std::string label =
            withoutAcceleratorMarks(button.label) + "##" + std::to_string(button.controlId);
        // Enter presses OK (1) and Esc Cancel (2), in a field too.
        if (ImGui::Button(label.c_str()) || (button.controlId == 1 && enterPressed()) ||
            (button.controlId == 2 && escapePressed()))
        {
            m_pending.push_back({WindowEventKind::DIALOG_BUTTON, button.controlId, templateId});
        }
    }
}

void CSdlUserInterface::runModal(const std::function<bool()>& drawModal,
                                 const std::function<bool()>& betweenFrames)
{
    // A modal window opened from another one (a file dialog from a dialog's button) takes the
    // screen until it ends; the one below then shows again.
    std::function<bool()> below = std::move(m_modal);
    bool ended = false;
    m_modal = [&] { return ended = drawModal(); };
    m_graphics->setInterfaceDrawer([this] { drawChrome(); });
    int quietFrames = 0;
    while (!ended)
    {
        SDL_Event sdlEvent;
        bool any = false;
        while (SDL_PollEvent(&sdlEvent) != 0)
        {
            ImGui_ImplSDL2_ProcessEvent(&sdlEvent);
            any = true;
        }
        quietFrames = any ? 0 : quietFrames + 1;
        m_graphics->presentInterface();
        if (!ended && betweenFrames && betweenFrames())
        {
            ended = true;
        }
        if (quietFrames > QUIET_PASSES)
        {
            // Nothing to redraw until the user does something; a blinking text cursor still
            // blinks, a little slower.
            SDL_WaitEventTimeout(nullptr, 400);
        }
    }
    m_modal = std::move(below);
    resyncMouse();
}

void CSdlUserInterface::resyncMouse()
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return;
    }
    // The global state asks the window system itself: a release made over another window (a
    // message box) never reached this window's own button state.
    int globalX = 0;
    int globalY = 0;
    const uint32_t held = heldButtons(SDL_GetGlobalMouseState(&globalX, &globalY));
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(m_graphics->window(), &windowX, &windowY);
    if ((held & MOUSE_LEFT_FLAG) == 0)
    {
        m_pending.push_back({WindowEventKind::LBUTTON_UP});
    }
    if ((held & MOUSE_RIGHT_FLAG) == 0)
    {
        m_pending.push_back({WindowEventKind::RBUTTON_UP});
    }
    int x = 0;
    int y = 0;
    m_graphics->windowToPicture(globalX - windowX, globalY - windowY, x, y);
    m_pending.push_back({WindowEventKind::MOUSE_MOVE, 0, x, y, held});
    // The moves and clicks the modal window took, and the window becoming active again, are
    // messages after the pointer's last move: a pointer that has not moved over the drawing
    // area since starts no glide.
    m_pending.push_back({WindowEventKind::OTHER});
}

bool CSdlUserInterface::runDialog(DialogDescription& dialog)
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return false;
    }
    DialogDescription edited = dialog;
    std::vector<std::array<char, FIELD_SIZE>> texts;
    const auto showFields = [&]
    {
        texts.assign(edited.fields.size(), {});
        for (size_t i = 0; i < texts.size(); ++i)
        {
            copyToField(texts[i], edited.fields[i].text);
        }
    };
    const auto takeFields = [&]
    {
        for (size_t i = 0; i < texts.size() && i < edited.fields.size(); ++i)
        {
            edited.fields[i].text = texts[i].data();
        }
    };
    showFields();
    bool ok = false;
    // A button or arrow clicked in a frame acts after it, outside the frame, as its action may
    // open a dialog of its own.
    int pressedControl = 0;
    int pressedStep = 0;
    const auto press = [&](int control, int step)
    {
        pressedControl = control;
        pressedStep = step;
    };
    runModal(
        [&]
        {
            bool ended = false;
            ImGui::OpenPopup(edited.title.c_str());
            if (ImGui::BeginPopupModal(edited.title.c_str(), nullptr,
                                       ImGuiWindowFlags_AlwaysAutoResize))
            {
                for (size_t i = 0; i < texts.size(); ++i)
                {
                    DialogField& field = edited.fields[i];
                    const std::string id = "##" + std::to_string(field.controlId);
                    const std::string label = withoutAcceleratorMarks(field.label) + id;
                    if (field.isRadioButton)
                    {
                        if (ImGui::RadioButton(label.c_str(), field.checked))
                        {
                            press(field.controlId, 0);
                        }
                    }
                    else if (field.isCheckBox)
                    {
                        ImGui::Checkbox(label.c_str(), &field.checked);
                    }
                    else if (!field.choices.empty())
                    {
                        if (ImGui::BeginCombo(label.c_str(), texts[i].data()))
                        {
                            for (const std::string& choice : field.choices)
                            {
                                if (ImGui::Selectable(choice.c_str(), choice == texts[i].data()))
                                {
                                    copyToField(texts[i], choice);
                                }
                            }
                            ImGui::EndCombo();
                        }
                    }
                    else
                    {
                        ImGui::InputText(label.c_str(), texts[i].data(), texts[i].size());
                    }
                    if (field.arrowId != 0)
                    {
                        ImGui::SameLine();
                        if (ImGui::ArrowButton(("##up" + id).c_str(), ImGuiDir_Up))
                        {
                            press(field.arrowId, 1);
                        }
                        ImGui::SameLine();
                        if (ImGui::ArrowButton(("##down" + id).c_str(), ImGuiDir_Down))
                        {
                            press(field.arrowId, -1);
                        }
                    }
                }
                for (const DialogButton& button : edited.buttons)
                {
                    const std::string label = withoutAcceleratorMarks(button.label) + "##" +
                                              std::to_string(button.controlId);
                    if (ImGui::Button(label.c_str()))
                    {
                        press(button.controlId, 0);
                    }
                    ImGui::SameLine();
                }
                if (!edited.buttons.empty())
                {
                    ImGui::NewLine();
                }
                if (ImGui::Button("OK") || enterPressed())
                {
                    bool valid = true;
                    takeFields();
                    for (size_t i = 0; i < texts.size() && valid; ++i)
                    {
                        DialogField& field = edited.fields[i];
                        valid = !field.validator || field.validator(field);
                        copyToField(texts[i], field.text);
                    }
                    ok = ended = valid;
                }
                ImGui::SameLine();
                if (ImGui::Button("Cancel") || escapePressed())
                {
                    ended = true;
                }
                ImGui::EndPopup();
            }
            return ended;
        },
        [&]
        {
            if (pressedControl == 0)
            {
                return false;
            }
            const int control = pressedControl;
            pressedControl = 0;
            takeFields();
            const bool ends = edited.pressControl(control, pressedStep);
            showFields();
            return ends;
        });
    if (ok)
    {
        dialog = edited;
    }
    return ok;
}

std::optional<std::string> CSdlUserInterface::runFileDialog(const FileDialogRequest& request)
{
    if (m_graphics == nullptr || m_graphics->window() == nullptr)
    {
        return std::nullopt;
    }
    // The list shows one folder: the start name's own, else the one this dialog last chose
    // from, else the working one; a click on a folder ("../" the one above) lists it instead.
    std::error_code error;
    const std::filesystem::path start(request.initialName);
    const std::string kept = fileDialogFolder(request);
    std::filesystem::path folder =
        std::filesystem::absolute(std::filesystem::path(kept.empty() ? "." : kept), error);
    folder = folder.lexically_normal();
    std::array<char, FIELD_SIZE> name{};
    copyToField(name, start.filename().string());
    int filter = 0;
    std::optional<std::string> chosen;
    runModal(
        [&]
        {
            bool ended = false;
            ImGui::OpenPopup(request.title.c_str());
            if (ImGui::BeginPopupModal(request.title.c_str(), nullptr,
                                       ImGuiWindowFlags_AlwaysAutoResize))
            {
                std::vector<DirectoryEntry> entries;
                listDirectory(folder.string(), "*", entries);
                entries.insert(entries.begin(), DirectoryEntry{"..", true});
                ImGui::TextUnformatted(folder.string().c_str());
                ImGui::BeginChild("files", ImVec2(360, 200), true);
                std::optional<std::filesystem::path> opened;
                for (const DirectoryEntry& entry : entries)
                {
                    const bool shown = entry.isDirectory || request.filters.empty() ||
                                       matchesPattern(entry.name, request.filters[filter].second);
                    const std::string label = entry.isDirectory ? entry.name + "/" : entry.name;
                    if (!shown || !ImGui::Selectable(label.c_str()))
                    {
                        continue;
                    }
                    if (entry.isDirectory)
                    {
                        opened = (folder / entry.name).lexically_normal();
                    }
                    else
                    {
                        copyToField(name, entry.name);
                    }
                }
                ImGui::EndChild();
                if (opened)
                {
                    folder = *opened;
                }
                ImGui::InputText("File name", name.data(), name.size());
                for (size_t i = 0; i < request.filters.size(); ++i)
                {
                    ImGui::RadioButton(request.filters[i].first.c_str(), &filter,
                                       static_cast<int>(i));
                }
                if ((ImGui::Button(request.save ? "Save" : "Open") || enterPressed()) &&
                    name[0] != '\0')
                {
                    const std::string path =
                        chosenFilePath(folder.string(), name.data(), request.defaultExtension);
                    const bool exists = std::filesystem::exists(path, error);
                    if (!request.save && request.mustExist && !exists)
                    {
                        messageBox(path + "\nFile not found.", request.title, MessageButtons::OK,
                                   MessageIcon::EXCLAMATION);
                    }
                    else if (!request.save || !exists || !request.mustExist ||
                             messageBox(path + " already exists.\nDo you want to replace it?",
                                        request.title, MessageButtons::YES_NO,
                                        MessageIcon::EXCLAMATION) == MessageAnswer::YES)
                    {
                        chosen = path;
                        ended = true;
                    }
                }
                ImGui::SameLine();
                if (ImGui::Button("Cancel") || escapePressed())
                {
                    ended = true;
                }
                ImGui::EndPopup();
            }
            return ended;
        },
        nullptr);
    if (chosen)
    {
        rememberFileDialogFolder(request, *chosen);
    }
    return chosen;
}
