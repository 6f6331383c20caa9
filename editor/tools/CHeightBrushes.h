#pragma once

#include "editor/tools/CTerrainBrush.h"

// Raises (left button) or lowers (right button) the footprint by its speed every frame a button
// is held.
class CElevatorBrush : public CTerrainBrush
{
  public:
    explicit CElevatorBrush(CTerrain* terrain);
    void showParameters() override;
    void getStatusText(char* buffer, size_t size) const override;
    void handleInput() override;
    void apply(int raise) override;

    float speed = 0.5f;

  protected:
    CElevatorBrush(CTerrain* terrain, int32_t type);
};

// A bell-shaped raise or lower, strongest at the centre, every frame a button is held. Heights
// are kept in hundredths.
class CGaussianBrush : public CTerrainBrush
{
  public:
    explicit CGaussianBrush(CTerrain* terrain);
    void handleInput() override;
    void apply(int raise) override;
    void resize(int grow) override;
    void buildWeights();
    float weight(int column, int row) const { return m_weights[row][column]; }

    float sigma = -1.0f;

  private:
    float m_weights[32][32] = {};
};

// Pulls the footprint toward its mean height by the strength on each press; the keypad plus and
// minus keys grow and shrink it.
class CSmoothBrush : public CTerrainBrush
{
  public:
    explicit CSmoothBrush(CTerrain* terrain);
    void showParameters() override;
    void handleInput() override;
    void apply(int raise) override;
};

// Levels a square of 8 x width world units around the footprint's centre to the elevation while
// a button is held.
class CFixedHeightBrush : public CElevatorBrush
{
  public:
    explicit CFixedHeightBrush(CTerrain* terrain);
    void showParameters() override;
    void getStatusText(char* buffer, size_t size) const override;
    void apply(int raise) override;

    int32_t squareWidth = 0;
    float elevation = 10.0f;
};
