// SPDX-License-Identifier: MIT
// The band conditions a copying round is heard under, each off until the learner turns it
// on: noise (how many dB the tone stands over it), fading, other stations, static crashes
// and a pitch varied between rounds.
#pragma once

#include "curso/BandConditions.h"

#include <QGroupBox>

class QCheckBox;
class QSpinBox;

namespace curso {

class ConditionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ConditionsBox(QWidget* parent = nullptr);
    BandConditions Conditions() const;
    void SetConditions(const BandConditions& conditions);

signals:
    void changed();

private:
    QCheckBox* noise_;
    QSpinBox* noiseDb_;
    QCheckBox* fading_;
    QSpinBox* interferers_;
    QCheckBox* crashes_;
    QCheckBox* variedPitch_;
};

} // namespace curso
