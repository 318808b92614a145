// SPDX-License-Identifier: MIT
#include "curso/ControlTips.h"

#include <QAbstractButton>
#include <QHash>
#include <QTabWidget>
#include <QWidget>

namespace curso {
namespace {

// Keys are accessible names, or captions without their access letter.
const QHash<QString, QString>& Tips() {
    // Built on the first call and kept until the program ends. Each call returns this same table,
    // which lets AddControlTips() compare an iterator from one call with the end from another. A
    // key has to match the control's text to the letter, accents and the single "…" character
    // included: a caption reworded without its key here simply gets no tip.
    static const QHash<QString, QString> tips{
        {QStringLiteral("Lição"),
         QStringLiteral("A lição do método Koch: cada uma acrescenta um caractere")},
        {QStringLiteral("Velocidade (PPM)"),
         QStringLiteral("Velocidade de cada caractere, em palavras por minuto")},
        {QStringLiteral("Velocidade efetiva (PPM)"),
         QStringLiteral("Velocidade do texto todo: abaixo da velocidade, os espaços entre "
                        "caracteres e palavras crescem (Farnsworth)")},
        {QStringLiteral("Tom (Hz)"), QStringLiteral("Altura do tom, em hertz")},
        {QStringLiteral("Duração (min)"), QStringLiteral("Quanto dura uma rodada")},
        {QStringLiteral("Conteúdo"),
         QStringLiteral("O que a rodada toca ou o que você transmite: grupos de cinco, palavras, "
                        "indicativos ou QSOs")},
        {QStringLiteral("Começar"),
         QStringLiteral("Começa uma rodada de recepção; de novo, para a rodada")},
        {QStringLiteral("Exportar áudio…"),
         QStringLiteral("Grava uma rodada ou qualquer texto em Morse num arquivo de som")},
        {QStringLiteral("Sua cópia (digite o que ouvir)"),
         QStringLiteral("Digite aqui o que ouvir; um espaço separa os grupos")},
        {QStringLiteral("Corrigir"),
         QStringLiteral("Compara a sua cópia com o que foi enviado e dá a nota")},
        {QStringLiteral("Próxima lição"),
         QStringLiteral("Passa à lição seguinte, com um caractere a mais")},
        {QStringLiteral("Resultado da cópia"),
         QStringLiteral("O veredito, depois o que foi enviado sobre o que você copiou, com os "
                        "erros marcados")},
        {QStringLiteral("Tentar de novo"), QStringLiteral("Tenta guardar o progresso outra vez")},
        {QStringLiteral("Guardar em outro lugar…"),
         QStringLiteral("Escolhe outro arquivo para guardar o progresso")},
        {QStringLiteral("Ruído"), QStringLiteral("Toca o Morse no meio de ruído de receptor")},
        {QStringLiteral("Estática (QRN)"),
         QStringLiteral("Estalos de estática de trovoadas distantes")},
        {QStringLiteral("Estações chamando"),
         QStringLiteral("Quantas estações chamam ao mesmo tempo")},
        {QStringLiteral("Chamadas no pile-up"),
         QStringLiteral("Quantas chamadas o pile-up tem até a nota")},
        {QStringLiteral("Tipo"),
         QStringLiteral("Chave reta com qualquer tecla, ou pás de um manipulador iâmbico")},
        {QStringLiteral("Teclas das pás"),
         QStringLiteral("As duas letras que fazem de pás: a primeira dá pontos, a segunda "
                        "traços; [ e ] também")},
        {QStringLiteral("Tecla do ponto"),
         QStringLiteral("Clique e pressione a tecla que dá pontos: Ctrl esquerdo num adaptador "
                        "USB")},
        {QStringLiteral("Tecla do traço"),
         QStringLiteral("Clique e pressione a tecla que dá traços: Ctrl direito num adaptador "
                        "USB")},
        {QStringLiteral("Tecla da chave reta"),
         QStringLiteral("Clique e pressione a tecla da chave reta, além de qualquer letra: Ctrl "
                        "esquerdo num adaptador USB")},
        {QStringLiteral("Velocidade"),
         QStringLiteral("Velocidade dos pontos e traços que o manipulador iâmbico forma")},
        {QStringLiteral("Peso"),
         QStringLiteral("Peso do manipulador iâmbico, 50 o padrão: mais peso alonga os sinais e "
                        "encurta os espaços entre eles")},
        {QStringLiteral("Manipulador"),
         QStringLiteral("Com o foco aqui, segure uma tecla para transmitir")},
        {QStringLiteral("Novo texto"), QStringLiteral("Sorteia outro texto para transmitir")},
        {QStringLiteral("Avaliar"),
         QStringLiteral("Lê o que você transmitiu e mostra a velocidade e os espaços")},
        {QStringLiteral("Resultado da transmissão"),
         QStringLiteral("O que o curso leu, a razão traço/ponto e os espaços")},
        {QStringLiteral("Gráfico das notas"),
         QStringLiteral("As notas das rodadas de recepção, da mais antiga à mais nova")},
        {QStringLiteral("Exportar histórico (CSV)…"),
         QStringLiteral("Grava todas as rodadas numa planilha CSV")},
    };
    return tips;
}

// The accessible name wins over the caption, so a button that has both is looked up by its name
// alone. "E&xportar áudio…" with no accessible name gives the key "Exportar áudio…".
QString Key(const QWidget& control) {
    if (!control.accessibleName().isEmpty()) return control.accessibleName();
    // text() returns a copy, so the caption on the screen keeps its access letter. Check boxes and
    // push buttons both pass this cast; other kinds of control give null and fall through.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text().remove(QLatin1Char('&'));
    // No key in the table is empty, so a control with neither name nor caption finds nothing.
    return {};
}

} // namespace

// Finds the children at any depth as they stand at the moment of the call, so it has to run once
// the window is fully built and while the captions are still the ones in the table: the start
// button is "Começar" then and "Parar" during a round. A tip once set stays when the caption
// changes.
void AddControlTips(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // A tip the control set for itself is kept, as the lesson listening button does in
        // CursoWindow.
        if (!control->toolTip().isEmpty()) continue;
        const auto tip = Tips().constFind(Key(*control));
        // Controls that the table does not know, Qt's own inner widgets among them, are left as
        // they are.
        if (tip != Tips().cend()) control->setToolTip(*tip);
    }
    // Matched to the tabs by position, not by name: the order is the one in which CursoWindow adds
    // its pages, so moving a tab there means moving its line here.
    static const QString tabTips[] = {
        QStringLiteral("Ouvir e copiar: rodadas de um minuto ou mais, e o pile-up"),
        QStringLiteral("Transmitir com o teclado como chave reta ou manipulador iâmbico"),
        QStringLiteral("Notas, caracteres fracos, confusões e o histórico")};
    // The limit of 3 is the length of tabTips; a fourth tab would get no tip rather than read past
    // the array.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count() && i < 3; ++i)
            if (tabs->tabToolTip(i).isEmpty()) tabs->setTabToolTip(i, tabTips[i]);
}

} // namespace curso
