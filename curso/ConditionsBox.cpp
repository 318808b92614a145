// SPDX-License-Identifier: MIT
#include "curso/ConditionsBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>

namespace curso {

// Shows the band conditions as check boxes and spin boxes and converts them to and from
// BandConditions. The constructor builds the controls and ties their change signals to changed().
// Conditions() reads the controls anew on each call, so no second copy of the settings can fall
// out of step.
ConditionsBox::ConditionsBox(QWidget* parent) : QGroupBox(parent) {
    setTitle(QStringLiteral("Condições da banda"));
    noise_ = new QCheckBox(QStringLiteral("Ruído"));
    noiseDb_ = new QSpinBox;
    noiseDb_->setRange(MinNoiseDb, MaxNoiseDb);
    noiseDb_->setValue(10);
    noiseDb_->setSuffix(QStringLiteral(" dB"));
    noiseDb_->setAccessibleName(QStringLiteral("Sinal acima do ruído em decibéis"));
    noiseDb_->setToolTip(QStringLiteral("Quantos dB o tom fica acima do ruído ouvido num filtro "
                                        "de CW de 500 Hz: 30 quase limpo, 0 tão forte quanto ele"));
    // Matches the unchecked noise box: toggled fires on a change only, so the starting state is
    // set by hand.
    noiseDb_->setEnabled(false);
    auto* noiseRow = new QHBoxLayout;
    noiseRow->addWidget(noise_);
    noiseRow->addWidget(noiseDb_);
    noiseRow->addStretch();
    fading_ = new QCheckBox(QStringLiteral("Desvanecimento (QS&B)"));
    fading_->setToolTip(QStringLiteral("O sinal enfraquece e volta devagar, como em HF"));
    interferers_ = new QSpinBox;
    interferers_->setRange(0, MaxInterferers);
    interferers_->setAccessibleName(QStringLiteral("Outras estações (QRM)"));
    interferers_->setToolTip(QStringLiteral(
        "Estações em tons próximos e outras velocidades, transmitindo ao mesmo tempo"));
    crashes_ = new QCheckBox(QStringLiteral("Estática (QRN)"));
    variedPitch_ = new QCheckBox(QStringLiteral("Tom variável"));
    variedPitch_->setToolTip(
        QStringLiteral("O tom muda um pouco a cada rodada, até %1 Hz").arg(PitchVariation));

    // The controls were made without a parent; a layout installed on this box makes them its
    // children, and they are deleted with it.
    auto* form = new QFormLayout(this);
    form->addRow(noiseRow);
    form->addRow(fading_);
    form->addRow(QStringLiteral("Outras estações (&QRM):"), interferers_);
    form->addRow(crashes_);
    form->addRow(variedPitch_);

    // Connected before changed(), and Qt calls slots in the order of connection, so listeners find
    // the level box already enabled or disabled.
    connect(noise_, &QCheckBox::toggled, noiseDb_, &QWidget::setEnabled);
    for (QCheckBox* box : {noise_, fading_, crashes_, variedPitch_})
        connect(box, &QCheckBox::toggled, this, &ConditionsBox::changed);
    for (QSpinBox* box : {noiseDb_, interferers_})
        connect(box, &QSpinBox::valueChanged, this, &ConditionsBox::changed);
}

BandConditions ConditionsBox::Conditions() const {
    BandConditions c;
    if (noise_->isChecked()) c.noiseDb = noiseDb_->value();
    c.fading = fading_->isChecked();
    c.interferers = interferers_->value();
    c.staticCrashes = crashes_->isChecked();
    c.variedPitch = variedPitch_->isChecked();
    return c;
}

// Works through the ordinary setters, so changed() is emitted once for each control that really
// changes, and a listener may read a half-applied mix in between. Without noise the level box
// keeps its last value, ready for when noise is turned on again.
void ConditionsBox::SetConditions(const BandConditions& c) {
    noise_->setChecked(c.noiseDb.has_value());
    if (c.noiseDb) noiseDb_->setValue(*c.noiseDb);
    fading_->setChecked(c.fading);
    interferers_->setValue(c.interferers);
    crashes_->setChecked(c.staticCrashes);
    variedPitch_->setChecked(c.variedPitch);
}

} // namespace curso
