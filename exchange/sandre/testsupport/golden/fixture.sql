-- A small database for the fct_assain exchange, on the base schema: two
-- plants sharing one collection system, a plant without commune, a plant
-- without data; regulatory points of every kind (A8 and S19 written in
-- version 4 only), physical points whose data is never exported; rows that
-- break each rule; every source of characteristic values; events, comments
-- and point events, some on the edges of the year 2023.
TRUNCATE t_step, t_pt_mesure, t_mesures_step, t_evt_ptm, t_evenement, t_commentaire, t_connexion, t_dest_boues,
  t_sous_produits, t_reut, l_intervenant, t_configuration, l_communes, l_param_as, l_j_param_unite,
  l_j_param_unite_vlc, l_unites, l_type_locpt, l_regles_metier, l_type_flux, l_type_ouvr_vlc;

INSERT INTO L_UNITES (CODE_UNITE, LIBELLE) VALUES
  ('0', 'Unité inconnue'), ('X', 'X'), ('19', 'mm'), ('115', 'm3'), ('120', 'm3/j'), ('133', 'µg/L'),
  ('162', 'mg/L'), ('175', 'mg(O2)/L'), ('8', 't'), ('176', 'mg(PO4)/L');

INSERT INTO L_PARAM_AS (CODE, NOM, NATURE, INSITUANALYSE) VALUES
  ('1552', 'Débit', 'Physique', '1'), ('1553', 'Hauteur de précipitation', 'Physique', '1'),
  ('1305', 'Matières en suspension', 'Chimique', '0'), ('1313', 'DBO5', 'chimique', '0'),
  ('1080', 'Paramètre à virgule', 'Physique', '0'), ('1449', 'Escherichia coli', 'Microbiologique', '0'),
  ('5440', 'Indice biologique', 'Hydrobiologique', '0'), ('1799', 'Matière sèche', 'Chimique', '1'),
  ('1098', 'Volume', 'Physique', '1'), ('1099', 'Masse', 'Physique', '1'),
  ('1821', 'Paramètre de dépotage', 'Physique', '0'), ('1387', 'Mercure', 'Chimique', '0');

-- Reference units: mass concentrations stored in g/L go out in mg/L (1000);
-- sludge masses stored in kg go out in t (0.001); 1449 has no reference unit.
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, COEF, CODE_UNITE_SB, COEF_B, CODE_UNITE_SM, COEF_M) VALUES
  ('1552', '120', 1, '120', 1, '120', 1), ('1553', '19', 1, '19', 1, '19', 1),
  ('1305', '162', 1000, '162', 1000, '162', 1), ('1313', '175', 1, '175', 1, '175', 1),
  ('1080', '162', 1000, '162', 1000, '162', 1000), ('5440', 'X', 1, 'X', 1, 'X', 1),
  ('1799', '8', 1, '8', 1, '8', 1), ('1098', '115', 1, '115', 1, '115', 1), ('1099', '8', 1, '8', 0.001, '8', 1),
  ('1821', '115', 1, '115', 1, '115', 1), ('1387', '133', 1, '133', 1, '133', 1);
INSERT INTO L_J_PARAM_UNITE_VLC (CODE, CODE_UNITE_S, COEF) VALUES ('1799', '8', 1), ('1099', '8', 0.001), ('1098', '115', 1);

INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE) VALUES
  ('A2', 'Entrée de la station', 3, 'A', 'E'), ('A3', 'Pluviométrie', 3, 'A', 'E'), ('A6', 'Boues produites', 3, 'A', 'E'),
  ('A8', 'Eaux traitées réutilisées', 3, 'A', 'E'), ('S5', 'Boues évacuées', 3, 'S', 'B'),
  ('S14', 'Matières de vidange', 3, 'S', 'M'), ('A1', 'Déversoir du réseau', 2, 'A', 'R'),
  ('S19', 'Réseau, point S19', 2, 'S', 'R'), ('P1', 'Point physique', 3, 'P', 'E');

INSERT INTO L_REGLES_METIER (CODE_ERR, LIBELLE, BLOQUANT) VALUES
  ('E4.9', 'Les limites de détection, de quantification et de saturation doivent être croissantes', 'O'),
  ('E4.11', 'La hauteur de précipitation se mesure au point A3', 'O'),
  ('E4.13', 'Un résultat est obligatoire sauf pour les codes remarque 0 et 5', 'O'),
  ('E4.16', 'Résultat microbiologique de code remarque 4 : 1 ou 2 en unité X', 'O'),
  ('E4.17', 'Code remarque 5 réservé à la microbiologie', 'O'),
  ('E4.18', 'Code remarque 6 interdit', 'O'),
  ('E4.21', 'Codes remarque 2, 3, 7 et 10 réservés à la chimie et à la physique', 'O'),
  ('E4.25', 'Mesure in situ obligatoire', 'O'),
  ('E4.29', 'Période de calcul 1 ou 365', 'O'),
  ('E4.30', 'Paramètres 1821 à 1824 seuls aux points S14 et S15', 'O'),
  ('E4.34', 'Matière sèche obligatoire avec les quantités de boues', 'O'),
  ('E4.41', 'Une valeur annuelle est datée du 31 décembre', 'O'),
  ('E4.42', 'Code de la station réceptrice obligatoire', 'O');
-- E4.14 has no description: its log lines end with "()".

INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('2', 'Boues', '6'), ('3', 'Huile et graisse', '10');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES
  ('U', 'Epandage agricole', 'N'), ('4', 'Station d''assainissement', 'N'), ('I', 'Usine d''incinération', 'N'),
  ('AGRI', 'Agriculture', 'N'), ('OLD', 'Type gelé', 'O');

INSERT INTO L_COMMUNES (NUMERO, NOMCOM, NOM) VALUES ('33063', 'BORDEAUX', 'Bordeaux');

INSERT INTO L_INTERVENANT (CODE_INTERVENANT, CODE_SIRET, CODE_SAND, NOM, MNEMONIQUE, BOITE_L_P, IMMEUBLE, RUE, LIEU_DIT,
                           VILLE, SERVICE) VALUES
  (1, '73282932000074', 'EMT01', 'Syndicat des Eaux & Boues <2>', 'SEB', NULL, 'Bât. A', '1 rue du Port', NULL,
   'Bordeaux', 'Service assainissement'),
  (2, '35600000000048', NULL, 'Commune de Fargue', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, '   ', 'EXPL0001', 'Exploitant Sud', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (4, '12345678901234', 'LAB33', 'Laboratoire Girondin', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (5, '12345678901234', NULL, 'Producteur sans code', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (6, '44306184100047', NULL, 'Préleveur Ouest', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (7, NULL, 'S<&7', 'Labo <Nord>', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (1, 'S');

INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_CODE_INTERVENANT_MO, S_CODE_INTERVENANT_EX, SY_SANDRE, SY_LIBELLE,
                    S_CODE_AGGLO, S_NOM_AGGLO) VALUES
  ('033000000001', 'Station de Fargue & Co', '33063', 2, 3, 'SC0001', 'Réseau de Fargue', 'AG0000000001', 'Agglo Fargue'),
  ('033000000002', 'Station du Clos', '33999', 0, NULL, 'SC0001', 'Réseau partagé', NULL, NULL),
  ('033000000003', 'Station sans commune', '  ', 2, 3, NULL, NULL, NULL, NULL),
  ('033000000004', 'Station vide', '33063', 2, 3, 'SC0004', '  ', 'AG0000000004', NULL);

INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, PMO_COMMENTAIRE, CODE_OUVRAGE, TYPE_OUVRAGE,
                         TYPE_OUVRAGE_LOC) VALUES
  (1, '1', 'Pluviomètre', 'A3', NULL, '033000000001', 'STEP', '3'),
  (2, '2', 'Entrée', 'A2', 'Point & entrée', '033000000001', 'STEP', '3'),
  (3, '3', 'Réutilisation', 'A8', NULL, '033000000001', 'STEP', '3'),
  (4, '4', 'Boues évacuées', 'S5', NULL, '033000000001', 'STEP', '3'),
  (5, '5', 'Boues produites', 'A6', NULL, '033000000001', 'STEP', '3'),
  (6, '6', 'Vidanges', 'S14', NULL, '033000000001', 'STEP', '3'),
  (7, '7', 'Canal d''entrée', 'P1', NULL, '033000000001', 'STEP', '3'),
  (10, 'R1', 'Déversoir', 'A1', NULL, 'SC0001', 'COLL', '2'),
  (11, 'R2', 'Point S19', 'S19', NULL, 'SC0001', 'COLL', '2'),
  (12, 'R3', 'Regard', 'P1', NULL, 'SC0001', 'COLL', '2'),
  (20, '1', 'Pluviomètre', 'A3', NULL, '033000000002', 'STEP', '3'),
  (30, '1', 'Pluviomètre', 'A3', NULL, '033000000003', 'STEP', '3');

INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, CODE_U, SUPPORT,
                            INSITUANALYSE, STATUT, QUALIF, METHODE, LDANA, LQANA, LSANA, LABORATOIRE, PRODUCTEUR,
                            COMANA) VALUES
  -- rainfall at A3, a third
  (1, '2023-03-05', '1', '1553', '23', 12.5, '1', '19', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (1, '2023-03-05', '1', '1552', '23', 0.333333333333333333, '1', '120', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- rainfall away from A3
  (2, '2023-03-05', '1', '1553', '23', 3, '1', '19', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- converted value, inconsistent limits; stored unit kept with factor 1
  (2, '2023-03-06', '1', '1305', '23', 0.0123, '1', '163', '3', '0', 'A', '1', '0', 2, 1, 5, 0, 0, NULL),
  (2, '2023-03-06', '1', '1313', '23', 25, '1', '175', '3', '0', 'B', '2', '0', 0.5, NULL, NULL, 4, 5,
   'Eau & Boue <2>'),
  (2, '2023-03-06', '1', '1313', '3', NULL, '0', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- a parameter that keeps its stored unit and its decimal comma
  (2, '2023-03-06', '1', '1080', '23', 7.5, '1', '133', '3', '0', 'A', '1', '0', 0, 0.2, 0, 0, 0, NULL),
  (2, '2023-03-07', '1', '1313', '23', NULL, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-07', '1', '1305', '23', 12, '0', '162', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-07', '1', '1449', '23', 2, '4', 'X', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-08', '1', '1449', '23', 2, '4', '0', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-08', '1', '1305', '23', 0, '5', '162', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-08', '1', '1313', '23', 4, '6', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-09', '1', '1305', '23', 0.003, '10', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-09', '1', '5440', '23', 3, '10', 'X', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-09', '1', '5440', '3', 14, '8', 'X', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-09', '1', '1552', '23', 100, '1', '120', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- two samples of one day
  (2, '2023-03-10 08:00', '1', '1305', '23', 0.02, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2023-03-10 14:00', '1', '1305', '23', 0.03, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- micropollutant campaign: not with "Autosurveillance" alone
  (2, '2023-03-11', '11', '1387', '23', 0.05, '1', '133', '3', '0', 'A', '1', '0', 0, 0, 0, 4, 0, NULL),
  -- the whole last day counts; the next day does not
  (2, '2023-12-31 10:00', '1', '1313', '23', 30, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (2, '2024-01-01', '1', '1313', '23', 31, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (3, '2023-04-01', '1', '1313', '23', 10, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (3, '2023-04-02', '1', '1313', '23', NULL, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- sludge quantities need a usable dry matter on their day
  (4, '2023-05-01', '1', '1099', '23', 3000, '1', '0', '6', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (4, '2023-05-02', '1', '1099', '23', 4000, '1', '0', '6', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (4, '2023-05-02', '1', '1799', '23', 0, '5', '8', '6', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (5, '2023-05-03', '1', '1098', '23', 80, '1', '115', '6', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (5, '2023-05-03', '1', '1305', '23', 0.001, '1', '163', '6', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (6, '2023-05-04', '1', '1305', '23', 0.5, '1', '162', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (6, '2023-05-04', '1', '1821', '23', 6, '1', '115', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (7, '2023-05-05', '1', '1305', '23', 0.04, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  -- the collection system: every finality; supports 3, 3 and 6 on one day
  (10, '2023-06-01', '1', '1552', '23', 250, '1', '120', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (10, '2023-06-01', '1', '1553', '23', 8, '1', '19', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (10, '2023-06-02', '1', '1305', '23', 0.011, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (10, '2023-06-02', '1', '1313', '23', 9, '1', '175', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (10, '2023-06-02', '1', '1799', '23', 0.25, '1', '8', '6', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (11, '2023-07-01', '1', '1305', '23', 0.005, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (12, '2023-07-02', '1', '1305', '23', 0.006, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (20, '2023-02-01', '1', '1553', '23', 1, '1', '19', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL),
  (30, '2023-02-01', '1', '1553', '23', 2, '1', '19', '3', '1', 'A', '1', '0', 0, 0, 0, 0, 0, NULL);

-- A micropollutant sample at the collection system's point, with its sampling
-- and analysis details, first in its sample.
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, CODE_U, SUPPORT,
                            INSITUANALYSE, STATUT, QUALIF, METHODE, LDANA, LQANA, LSANA, LABORATOIRE, PRODUCTEUR,
                            PRELEVEUR, DHPRLVT, DUREEPRLVT, CONFORMPRLVT, ACCREPRLVT, DHRECHANT, DHANALYSE, ACCREANA,
                            AGREANA, INCERTANA, COMANA) VALUES
  (10, '2023-06-01', '11', '1387', '23', 0.05, '2', '133', '3', '0', 'A', '1', '100', 0.01, 0.02, 0, 7, 6, 6,
   '2023-06-01 09:30', '24:00:00', '1', '1', '2023-06-02 08:00:05', '2023-06-03 10:15', '1', '1', 12.5,
   'Campagne RSDE');

INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV, COM_EV, FINALITE) VALUES
  (10, '2023-06-15', 'D1', 'Débordement & pluie', '1'),
  (10, '2023-12-31 10:00', 'D2', NULL, '1'),
  (10, '2024-01-01', 'D3', NULL, '1'),
  (11, '2023-07-01', 'D1', NULL, '11'),
  (1, '2023-03-05', 'D1', 'Jamais exporté', '1');

INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE) VALUES
  ('033000000001', 'STEP', '3', '2023-02-01', '10', 'Panne <pompe> & arrêt', '1'),
  ('033000000001', 'STEP', '3', '2023-12-31 10:00', '11', NULL, '1'),
  ('033000000001', 'STEP', '3', '2023-03-01', '12', 'Campagne', '11'),
  ('033000000001', 'STEP', '3', '2024-01-01', '10', NULL, '1'),
  ('SC0001', 'COLL', '2', '2023-08-01', '20', 'Réseau', '11');

INSERT INTO T_COMMENTAIRE (CODE_COMMENTAIRE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT, DATE_FIN,
                           COMMENTAIRE, FINALITE) VALUES
  (1, '033000000001', 'STEP', '3', '2022-12-15', '2023-01-15', 'Hiver
sur deux lignes', '1'),
  (2, '033000000001', 'STEP', '3', '2023-06-01', '2023-06-30', NULL, '1'),
  (3, '033000000001', 'STEP', '3', '2022-01-01', '2022-12-31', 'Avant', '1'),
  (4, 'SC0001', 'COLL', '2', '2023-09-01', '2023-09-30', 'Travaux ]]> finis', '11');

INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL, CODE_OUVRAGE_AVAL,
                         NATURE_FLUX, COMMENTAIRE_CNX) VALUES
  (1, '033000000001', '4', 'U', '000000000000', '2', 'Epandage & co'),
  (2, '033000000001', '4', '4', '000000000000', '2', NULL),
  (3, '033000000001', '4', 'I', 'INC001', '3', NULL),
  (4, '033000000001', '4', 'OLD', '000000000000', '2', NULL),
  (5, 'SC0001', '3', 'U', '000000000000', '2', NULL);
INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, PERIODE, MS, MASSE, VOLUME) VALUES
  (1, '2023-03-31', '1', 2.5, 0, 10),
  (1, '2023-04-30', '30', 1, 1, 1),
  (1, '2023-06-30', '365', 5, 0, 0),
  (1, '2023-07-31', '1', 0, 0, 0),
  (1, '2023-12-31', '365', 100, 80000, 0),
  (2, '2023-05-31', '1', 1, 0, 0),
  (4, '2023-05-31', '1', 7, 0, 0),
  (5, '2023-09-30', '1', 3, 0, 0);
INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, PERIODE, VAL_CARACT) VALUES
  (3, '1099', '2023-06-30', '1', 0),
  (3, '1099', '2023-08-31', '1', 1250);

INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) VALUES
  ('033000000001', 'STEP', '3', 'AGRI', 2023, 1500.5),
  ('033000000001', 'STEP', '3', 'AGRI', 2022, 1200);
