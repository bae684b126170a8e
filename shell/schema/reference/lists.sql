-- Starter reference lists of a new database, at version 1 (before the
-- version patches add their own rows). This file is the source of
-- reference.sql: the reference tests load it into a database made by the
-- base schema script, record version 1, run patches 2 to 26 and write the
-- dump; run them with QUENDAL_UPDATE_REFERENCE=1 to write reference.sql
-- again after a change here or in the schema.
--
-- Only public facts. Names and labels of the SANDRE lists (parameters,
-- units, supports, fractions, methods, remark, qualification and status
-- codes) are those of the public SANDRE referentials, here and in the patch
-- scripts. A parameter name longer than its column where the row is written
-- leaves the parameter's SANDRE short label there (LIB_LONG holds 25
-- characters until version 23 widens it). Where no public source gives a
-- label the row carries a neutral one ("Paramètre 5011", "Remarque 8")
-- rather than a guess.

-- Water agencies: AG_ID is the basin code.
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('01', 'Artois-Picardie', 'AP');
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('02', 'Rhin-Meuse', 'RM');
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('03', 'Seine-Normandie', 'SN');
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('04', 'Loire-Bretagne', 'LB');
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('05', 'Adour-Garonne', 'AG');
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('06', 'Rhône-Méditerranée-Corse', 'RMC');

-- Regions (INSEE codes).
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('01', 'Guadeloupe');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('02', 'Martinique');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('03', 'Guyane');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('04', 'La Réunion');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('06', 'Mayotte');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('11', 'Île-de-France');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('24', 'Centre-Val de Loire');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('27', 'Bourgogne-Franche-Comté');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('28', 'Normandie');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('32', 'Hauts-de-France');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('44', 'Grand Est');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('52', 'Pays de la Loire');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('53', 'Bretagne');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('75', 'Nouvelle-Aquitaine');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('76', 'Occitanie');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('84', 'Auvergne-Rhône-Alpes');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('93', 'Provence-Alpes-Côte d''Azur');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('94', 'Corse');

-- Departments (INSEE codes) with their region.
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('01', 'Ain', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('02', 'Aisne', '32');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('03', 'Allier', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('04', 'Alpes-de-Haute-Provence', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('05', 'Hautes-Alpes', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('06', 'Alpes-Maritimes', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('07', 'Ardèche', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('08', 'Ardennes', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('09', 'Ariège', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('10', 'Aube', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('11', 'Aude', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('12', 'Aveyron', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('13', 'Bouches-du-Rhône', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('14', 'Calvados', '28');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('15', 'Cantal', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('16', 'Charente', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('17', 'Charente-Maritime', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('18', 'Cher', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('19', 'Corrèze', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('2A', 'Corse-du-Sud', '94');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('2B', 'Haute-Corse', '94');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('21', 'Côte-d''Or', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('22', 'Côtes-d''Armor', '53');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('23', 'Creuse', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('24', 'Dordogne', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('25', 'Doubs', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('26', 'Drôme', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('27', 'Eure', '28');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('28', 'Eure-et-Loir', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('29', 'Finistère', '53');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('30', 'Gard', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('31', 'Haute-Garonne', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('32', 'Gers', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('33', 'Gironde', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('34', 'Hérault', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('35', 'Ille-et-Vilaine', '53');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('36', 'Indre', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('37', 'Indre-et-Loire', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('38', 'Isère', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('39', 'Jura', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('40', 'Landes', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('41', 'Loir-et-Cher', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('42', 'Loire', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('43', 'Haute-Loire', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('44', 'Loire-Atlantique', '52');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('45', 'Loiret', '24');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('46', 'Lot', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('47', 'Lot-et-Garonne', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('48', 'Lozère', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('49', 'Maine-et-Loire', '52');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('50', 'Manche', '28');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('51', 'Marne', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('52', 'Haute-Marne', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('53', 'Mayenne', '52');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('54', 'Meurthe-et-Moselle', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('55', 'Meuse', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('56', 'Morbihan', '53');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('57', 'Moselle', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('58', 'Nièvre', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('59', 'Nord', '32');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('60', 'Oise', '32');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('61', 'Orne', '28');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('62', 'Pas-de-Calais', '32');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('63', 'Puy-de-Dôme', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('64', 'Pyrénées-Atlantiques', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('65', 'Hautes-Pyrénées', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('66', 'Pyrénées-Orientales', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('67', 'Bas-Rhin', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('68', 'Haut-Rhin', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('69', 'Rhône', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('70', 'Haute-Saône', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('71', 'Saône-et-Loire', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('72', 'Sarthe', '52');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('73', 'Savoie', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('74', 'Haute-Savoie', '84');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('75', 'Paris', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('76', 'Seine-Maritime', '28');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('77', 'Seine-et-Marne', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('78', 'Yvelines', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('79', 'Deux-Sèvres', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('80', 'Somme', '32');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('81', 'Tarn', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('82', 'Tarn-et-Garonne', '76');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('83', 'Var', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('84', 'Vaucluse', '93');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('85', 'Vendée', '52');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('86', 'Vienne', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('87', 'Haute-Vienne', '75');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('88', 'Vosges', '44');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('89', 'Yonne', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('90', 'Territoire de Belfort', '27');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('91', 'Essonne', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('92', 'Hauts-de-Seine', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('93', 'Seine-Saint-Denis', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('94', 'Val-de-Marne', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('95', 'Val-d''Oise', '11');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('971', 'Guadeloupe', '01');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('972', 'Martinique', '02');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('973', 'Guyane', '03');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('974', 'La Réunion', '04');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('976', 'Mayotte', '06');

-- A few communes (INSEE codes), with their department, region and basin.
-- NOM and NOMCOM in capitals, NOMMIN and NOMMCOM as written.
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('06088', '06', '93', 'NICE', 'Nice', 'NICE', '06', 'Nice');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('13055', '13', '93', 'MARSEILLE', 'Marseille', 'MARSEILLE', '06', 'Marseille');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('14118', '14', '28', 'CAEN', 'Caen', 'CAEN', '03', 'Caen');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('31555', '31', '76', 'TOULOUSE', 'Toulouse', 'TOULOUSE', '05', 'Toulouse');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('33063', '33', '75', 'BORDEAUX', 'Bordeaux', 'BORDEAUX', '05', 'Bordeaux');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('34172', '34', '76', 'MONTPELLIER', 'Montpellier', 'MONTPELLIER', '06', 'Montpellier');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('35238', '35', '53', 'RENNES', 'Rennes', 'RENNES', '04', 'Rennes');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('44109', '44', '52', 'NANTES', 'Nantes', 'NANTES', '04', 'Nantes');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('45234', '45', '24', 'ORLEANS', 'Orléans', 'ORLEANS', '04', 'Orléans');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('57463', '57', '44', 'METZ', 'Metz', 'METZ', '02', 'Metz');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('59350', '59', '32', 'LILLE', 'Lille', 'LILLE', '01', 'Lille');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('67482', '67', '44', 'STRASBOURG', 'Strasbourg', 'STRASBOURG', '02', 'Strasbourg');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('69123', '69', '84', 'LYON', 'Lyon', 'LYON', '06', 'Lyon');
INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, BASSIN, NOMMIN) VALUES ('75056', '75', '11', 'PARIS', 'Paris', 'PARIS', '03', 'Paris');

-- Finalities of measurements.
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE, UTILISE) VALUES ('1', 'Autosurveillance', 'O');
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE, UTILISE) VALUES ('2', 'Bilan 24 heures', 'O');
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE, UTILISE) VALUES ('9', 'Contrôle inopiné', 'O');
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE, UTILISE) VALUES ('11', 'Campagne micropolluants (RSDE)', 'O');

-- Combination words of obligations.
INSERT INTO L_ETOU (ETOU) VALUES ('Et');
INSERT INTO L_ETOU (ETOU) VALUES ('Ou');

-- Months.
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (1, 'Janvier', 'Janvier', 'JANVIER', 'Janv', 'Janv', 'J');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (2, 'Février', 'Février', 'FEVRIER', 'Févr', 'Févr', 'F');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (3, 'Mars', 'Mars', 'MARS', 'Mars', 'Mars', 'M');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (4, 'Avril', 'Avril', 'AVRIL', 'Avr', 'Avr', 'A');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (5, 'Mai', 'Mai', 'MAI', 'Mai', 'Mai', 'M');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (6, 'Juin', 'Juin', 'JUIN', 'Juin', 'Juin', 'J');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (7, 'Juillet', 'Juillet', 'JUILLET', 'Juil', 'Juil', 'J');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (8, 'Août', 'Août', 'AOUT', 'Août', 'Août', 'A');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (9, 'Septembre', 'Septembre', 'SEPTEMBRE', 'Sept', 'Sept', 'S');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (10, 'Octobre', 'Octobre', 'OCTOBRE', 'Oct', 'Oct', 'O');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (11, 'Novembre', 'Novembre', 'NOVEMBRE', 'Nov', 'Nov', 'N');
INSERT INTO L_MOIS (CODE_MOIS, LIB_LONG, LIB_LONG_M1, LIB_LONG_M, LIB_COURT, LIB_COURT_M1, LIB_TRES_COURT) VALUES (12, 'Décembre', 'Décembre', 'DECEMBRE', 'Déc', 'Déc', 'D');

-- SANDRE qualification codes of results, with their SANDRE labels.
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('0', 'Qualification non definissable');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('1', 'Correcte');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('2', 'Incorrecte');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('3', 'Incertaine');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('4', 'Non qualifié');

-- SANDRE status codes of results. The SANDRE labels of 2 and 3 end with a
-- gloss in brackets ("(données contrôlées)", "(données validées)") that the
-- column cannot hold.
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('1', 'Donnée brute');
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('2', 'Donnée contrôlée niveau 1');
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('3', 'Donnée contrôlée niveau 2');
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('4', 'Donnée interprétée');

-- SANDRE remark codes of results, with the sign shown before the value.
-- LIBELLE is the SANDRE mnemonic; MNEMONIQUE holds it when it fits, else a
-- shorter form of it. The SANDRE list at hand has no code 8: its row keeps a
-- neutral label.
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('0', 'Analyse non faite', 'Analyse non faite', 'O', NULL, 'O', 'O', 'O', 'O', 'O', 'O');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('1', 'Domaine de validité', 'Résultat > seuil de quantification et < au seuil de saturation ou Résultat = 0', 'O', NULL, 'O', 'O', 'O', 'O', 'O', 'O');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('2', '< seuil de détection', 'Résultat < seuil de détection', 'O', '<', 'O', 'O', 'N', 'N', 'O', 'O');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('3', '> seuil de saturation', 'Résultat > seuil de saturation', 'O', '>', 'O', 'O', 'N', 'N', 'O', 'O');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('4', 'Présence ou Absence', 'Présence ou Absence', 'N', NULL, 'N', 'N', 'O', 'O', 'N', 'N');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('5', 'Incomptable', 'Incomptable', 'O', NULL, 'N', 'N', 'O', 'O', 'N', 'N');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('7', 'Traces', 'Traces (< seuil de quantification et > seuil de détection)', 'O', '<', 'O', 'O', 'N', 'N', 'O', 'O');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('8', 'Remarque 8', 'Remarque 8', 'N', '>', 'N', 'N', 'N', 'O', 'N', 'N');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('9', 'Dénombrement < Valeur', 'Dénombrement < Valeur', 'N', '<', 'N', 'N', 'N', 'O', 'N', 'N');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, LIBELLE, UTILISE, SIGNE, U_CHIMIQUE, U_ENVIRONT, U_HYDROBIO, U_MICROBIO, U_PHYSIQUE, U_SYNTHESE) VALUES ('10', '< seuil de quantification', 'Résultat < au seuil de quantification', 'O', '<', 'O', 'O', 'N', 'N', 'O', 'O');

-- SANDRE supports (sampled media): water, the two other supports that
-- external inputs admit, and the supports of what leaves a work (sludge,
-- sand, screenings, cleaning matter), which the natures of flows below name.
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('3', 'Eau', 'Validé');
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('31', 'Boue d''épuration', 'Validé');
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('32', 'Matières de dessablage', 'Validé');
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('34', 'Matières de vidange', 'Validé');
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('35', 'Refus de dégrillage', 'Validé');
INSERT INTO L_SUPPORTS_ANAL (CDSUPPORT, LBSUPPORT, STSUPPORT) VALUES ('36', 'Matières de curage', 'Validé');

-- SANDRE analysed fractions: raw and filtered water, and the raw sludge of
-- the sludge points.
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE, LBFRACTIONANALYSEE, STFRACTIONANALYSEE, CDSUPPORT) VALUES ('23', 'Eau brute', 'Validé', '3');
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE, LBFRACTIONANALYSEE, STFRACTIONANALYSEE, CDSUPPORT) VALUES ('3', 'Phase aqueuse de l''eau (filtrée, centrifugée...)', 'Validé', '3');
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE, LBFRACTIONANALYSEE, STFRACTIONANALYSEE, CDSUPPORT) VALUES ('126', 'Fraction brute de boue d''épuration', 'Validé', '31');

-- SANDRE analysis methods: the method of a result whose method is not known.
INSERT INTO L_METHODES_ANAL (CDMETHODE, LBLONGMETHODE, NOMMETHODE, STMETHODE) VALUES ('0', 'Méthode inconnue', 'Méthode inconnue', 'Validé');

-- SANDRE units: the label is the unit's SANDRE symbol. COEF_FLUX divides
-- flow (m3/j) times concentration into a load in kg/j: 1000 for every
-- concentration in milligrams per litre, whatever it is expressed as
-- (mg/L, mg(O2)/L, mg(N)/L, mg(P)/L). 129 is the SANDRE "µg/kg": the sludge
-- unit of the conventional parameters keeps that code, which stored
-- measurements and exchange files carry.
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('X', 'X', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('1', 'Abs/m', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('27', '°C', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('28', '°f', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('46', 'g/L', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('67', 'kg', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('111', 'm', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('115', 'm3', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('117', 'm3/s', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('120', 'm3/j', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('129', 'µg/kg', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('132', 'µg/(kg MS)', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('133', 'µg/L', 1000000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('147', 'µS/cm', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('160', 'mg/(kg MS)', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('162', 'mg/L', 1000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('168', 'mg(N)/L', 1000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('175', 'mg(O2)/L', 1000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('177', 'mg(P)/L', 1000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('184', 'mm', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('203', 'min', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('219', 'n/g', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('224', 'n/(20mL)', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('232', 'NFU', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('243', '%', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('246', '% poids sec', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('264', 'unité pH', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('310', 'mg(H2S)/L', 1000);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('361', 'mg(Na2O)/L', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('399', '% MB', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('400', '% MS', 1);
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('551', 'pg/(g MG)', 1);
-- The tonne, in which the sludge and by-product journals show and store dry
-- matter and masses. No public source at hand gives its SANDRE code: it
-- carries a code of its own, "t", which no SANDRE code can be (they are
-- numbers, and "X"). Exchange files never carry it: they are written in the
-- SANDRE unit of the characteristic values (kg, below).
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE, COEF_FLUX) VALUES ('t', 't', 1);

-- Kinds of parameters and formula operands ("G" comes with version 2).
INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE, LIBELLE) VALUES ('A', 'Autre');
INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE, LIBELLE) VALUES ('C', 'Concentration');
INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE, LIBELLE) VALUES ('D', 'Débit');
INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE, LIBELLE) VALUES ('Q', 'Quantité');

-- Parameters read by the computations, with their SANDRE codes and names
-- (5011 has no public name at hand). The micropollutants come with the
-- version patches.
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1301', 'Température de l''Eau', 'Temp. eau', 'Température de l''Eau', 'Physique', 'B', 'N', 'N', 'G', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1302', 'Potentiel en Hydrogène (pH)', 'pH', 'pH', 'Physique', 'B', 'N', 'N', 'G', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1305', 'Matières en suspension', 'MES', 'Matières en suspension', 'Chimique', 'A', 'O', 'O', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1313', 'Demande Biochimique en oxygène en 5 jours (D.B.O.5)', 'DBO5', 'DBO5', 'Chimique', 'A', 'O', 'O', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1314', 'Demande Chimique en Oxygène (DCO)', 'DCO', 'DCO', 'Chimique', 'A', 'O', 'O', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1319', 'Azote Kjeldahl', 'NKJ', 'Azote Kjeldahl', 'Chimique', 'A', 'O', 'N', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1335', 'Ammonium', 'NH4+', 'Ammonium', 'Chimique', 'A', 'O', 'N', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1339', 'Nitrites', 'NO2-', 'Nitrites', 'Chimique', 'A', 'O', 'N', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1340', 'Nitrates', 'NO3-', 'Nitrates', 'Chimique', 'A', 'O', 'N', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1350', 'Phosphore total', 'P total', 'Phosphore total', 'Chimique', 'A', 'O', 'O', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1433', 'Orthophosphates (PO4)', 'Orthophosp', 'Orthophosphates (PO4)', 'Chimique', 'A', 'O', 'N', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1551', 'Azote global (N.GL.)', 'NGL', 'Azote global (N.GL.)', 'Chimique', 'A', 'O', 'O', 'C', '2');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1552', 'Volume moyen journalier', 'Vol.Moy.J.', 'Volume moyen journalier', 'Quantitatif', 'A', 'O', 'N', 'D', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1553', 'Hauteur des précipitations', 'Haut.Préc.', 'Haut.Préc.', 'Quantitatif', 'B', 'N', 'N', 'G', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1782', 'Temps de deversement', 'Temps', 'Temps de deversement', 'Quantitatif', 'B', 'N', 'N', 'A', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1799', 'Matière sèche (MS) - Assainissement', 'Mat. sèche', 'Mat. sèche', 'Quantitatif', 'Z', 'N', 'N', 'Q', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1098', 'Volume', 'Volume', 'Volume', 'Quantitatif', 'Z', 'N', 'N', 'Q', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1099', 'Masse', 'Masse', 'Masse', 'Quantitatif', 'Z', 'N', 'N', 'Q', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('1420', 'Débit instantané', 'Q Inst.', 'Débit instantané', 'Quantitatif', 'Z', 'N', 'N', 'D', '1');
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_COURT, LIB_LONG, NATURE, FREQUENT, LISTE_OBLIG, LISTE_EU, TYPE_PARAM, INSITUANALYSE) VALUES ('5011', 'Paramètre 5011', '5011', 'Paramètre 5011', 'Quantitatif', 'Z', 'N', 'N', 'D', '1');

-- Units of the concentrations at water and other points: the unit SANDRE
-- admits for the parameter, as it is expressed (mg(O2)/L for BOD5, mg(N)/L
-- for the nitrogen forms, mg(P)/L for the phosphorus forms; mg/L for the
-- suspended solids and the COD, which SANDRE admits in mg/L). Nitrates,
-- nitrites, ammonium and orthophosphates take the unit in which the SANDRE
-- import stores them once converted (mg(N)/L, mg(P)/L), one of the units
-- SANDRE admits for them. 129 for sludge (see the units above).
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1305', '162', '162', 1, '129', '129', 1, '162', '162', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1313', '175', '175', 1, '129', '129', 1, '175', '175', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1314', '162', '162', 1, '129', '129', 1, '162', '162', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1319', '168', '168', 1, '129', '129', 1, '168', '168', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1335', '168', '168', 1, '129', '129', 1, '168', '168', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1339', '168', '168', 1, '129', '129', 1, '168', '168', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1340', '168', '168', 1, '129', '129', 1, '168', '168', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1350', '177', '177', 1, '129', '129', 1, '177', '177', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1433', '177', '177', 1, '129', '129', 1, '177', '177', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1551', '168', '168', 1, '129', '129', 1, '168', '168', 1);

-- Units of the other parameters: the first unit SANDRE admits for the
-- parameter, in every set (the daily volume 1552 in m3/j).
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1301', '27', '27', 1, '27', '27', 1, '27', '27', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1302', '264', '264', 1, '264', '264', 1, '264', '264', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1552', '120', '120', 1, '120', '120', 1, '120', '120', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1553', '184', '184', 1, '184', '184', 1, '184', '184', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1782', '203', '203', 1, '203', '203', 1, '203', '203', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1799', '67', '67', 1, '67', '67', 1, '67', '67', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1098', '115', '115', 1, '115', '115', 1, '115', '115', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1099', '67', '67', 1, '67', '67', 1, '67', '67', 1);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF, CODE_UNITE_SB, CODE_UNITE_TB, COEF_B, CODE_UNITE_SM, CODE_UNITE_TM, COEF_M) VALUES ('1420', '117', '117', 1, '117', '117', 1, '117', '117', 1);

-- Units of the characteristic values of what leaves a work (sludge,
-- by-products, reused water): CODE_UNITE_T the unit the journals show and
-- store (dry matter and masses in tonnes, volumes in m3), CODE_UNITE_S the
-- SANDRE unit of the parameter (kg for 1799 and 1099, m3 for 1098), COEF
-- the factor from the first to the second. The import divides dry matter
-- and masses by 1000: the export multiplies them by as much.
INSERT INTO L_J_PARAM_UNITE_VLC (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF) VALUES ('1799', '67', 't', 1000);
INSERT INTO L_J_PARAM_UNITE_VLC (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF) VALUES ('1099', '67', 't', 1000);
INSERT INTO L_J_PARAM_UNITE_VLC (CODE, CODE_UNITE_S, CODE_UNITE_T, COEF) VALUES ('1098', '115', '115', 1);

-- Localisations of measurement points: the regulatory points of the plant
-- (A2 to A7, unique per plant) and of the collection system (A1, R1), the
-- reagents (S15) and the plant's physical point of general measurements (2).
-- A8 and S19 come with version 12. The produced sludge (A6) is sampled as
-- SANDRE's sewage sludge (support 31), raw (fraction 126).
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A1', 'Déversoir du système de collecte (A1)', 2, 'N', 'R', 'R', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('R1', 'Déversoir du système de collecte (R1)', 2, 'N', 'R', 'R', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A2', 'Déversoir en tête de station', 3, 'O', 'R', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A3', 'Entrée de la station', 3, 'O', 'R', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A4', 'Sortie de la station', 3, 'O', 'R', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A5', 'By-pass en cours de traitement', 3, 'O', 'R', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A6', 'Boues produites', 3, 'O', 'R', 'B', '31', '126');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('A7', 'Apports extérieurs', 3, 'O', 'R', 'M', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('S15', 'Réactifs', 3, 'N', 'L', 'M', NULL, NULL);
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2', 'Point de mesures générales', 3, 'N', 'P', 'E', '3', '23');

-- Natures of flows leaving a work ("7" comes with version 13), each with the
-- SANDRE support of the same meaning, which exchange files carry and by
-- which the import finds the nature again: sludge 31 "Boue d'épuration",
-- sand 32 "Matières de dessablage", screenings 35 "Refus de dégrillage",
-- cleaning matter 36 "Matières de curage". No SANDRE support means oil and
-- grease (nature 3): it has none, and goes out with an empty support.
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('2', 'Boues', '31');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('3', 'Sous-produit 3', NULL);
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('4', 'Sous-produit 4', '32');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('5', 'Sous-produit 5', '35');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('6', 'Sous-produit 6', '36');

-- Monitoring modes of a collection system in rainy weather.
INSERT INTO L_TYPE_SURV (CODE, LIBELLE) VALUES ('V', 'Volume');
INSERT INTO L_TYPE_SURV (CODE, LIBELLE) VALUES ('F', 'Flux');

-- Labels of the one-letter conformity codes ("D" and "R" come with version
-- 14); the plant card's conformity tab shows them.
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('O', 'Oui');
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('N', 'Non');
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('S', 'Sans objet');
-- The rain flag of a collection-system day as an administrator set it ("P"
-- rain, "Q" dry), which the consultation window's days list joins; their
-- labels are not known with confidence.
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('P', 'Oui (utilisateur)');
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('Q', 'Non (utilisateur)');

-- Outside any sensitive zone: the zone of a new plant's discharge.
INSERT INTO L_ZS (ZS_ID, ZS_NOM_C, ZS_NOM_L) VALUES ('FR_HZS_00000', 'Hors zone sensible', 'Hors zone sensible');

-- Tolerated number of failing samples for a yearly number of samples
-- (Directive 91/271/EEC, Annex I, table 3).
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (4, 7, 1);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (8, 16, 2);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (17, 28, 3);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (29, 40, 4);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (41, 53, 5);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (54, 67, 6);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (68, 81, 7);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (82, 95, 8);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (96, 110, 9);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (111, 125, 10);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (126, 140, 11);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (141, 155, 12);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (156, 171, 13);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (172, 187, 14);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (188, 203, 15);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (204, 219, 16);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (220, 235, 17);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (236, 251, 18);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (252, 268, 19);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (269, 284, 20);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (285, 300, 21);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (301, 317, 22);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (318, 334, 23);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (335, 350, 24);
INSERT INTO L_TOLERANCES (NB_MIN, NB_MAX, NB_TOL) VALUES (351, 365, 25);

-- The plant card's drop-down lists. The nature of the treatment system: code
-- "1" is the one every new plant gets; its label is not known with
-- confidence. The collection system's conformity criterion in rainy weather:
-- "V" (every new plant's) on the overflowed volume, "F" on the overflowed
-- BOD5 flux, as the monitoring modes above. The receiving water of the
-- discharge, by the codes the micropollutant standards are chosen by.
INSERT INTO L_NATURE_STEP (TYPE_NATURE, LIBELLE) VALUES ('1', 'Nature 1');
INSERT INTO L_TYPE_CONF (CODE, LIBELLE) VALUES ('V', 'Volume');
INSERT INTO L_TYPE_CONF (CODE, LIBELLE) VALUES ('F', 'Flux');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('0', 'Non défini');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('1', 'Sol');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('2', 'Eau douce');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('3', 'Estuaire (dont étang salé)');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('4', 'Eau côtière');

-- The national orders a plant's yearly dimensions name (the plant card's
-- dimensions editor offers those in force, ETAT 'O'; a new year gets "9").
-- "0" is no national order. "9" and "10" are the two codes of the order of
-- 21 July 2015; "7" and "8", which the yearly renewal turns into "9" and
-- "10", those of the order it replaced (22 June 2007), no longer offered.
-- What tells the two codes of one order apart has no public source here:
-- each label carries its code.
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('0', 'Aucun arrêté national', 'O', 0);
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('7', 'Arrêté du 22/06/2007 (7)', 'N', 1);
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('8', 'Arrêté du 22/06/2007 (8)', 'N', 2);
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('9', 'Arrêté du 21/07/2015 (9)', 'O', 3);
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('10', 'Arrêté du 21/07/2015 (10)', 'O', 4);

-- The plant card's conformity tab: the label of the administration's
-- decision not given yet, the default of T_CONFORM_A.CONFORM_ADM.
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('I', 'Inconnu');

-- The measurement points' lists (the plant card's points tab and the
-- physical point editor). The size classes of an overflow point: the points
-- tab lists only points whose size names a row, and the physical point
-- editor writes "B"; their labels are not known with confidence. The plant's
-- physical localisations beside "2": water ("2V" to "2M") and sludge ("2B",
-- "2Q"), with neutral labels; the sludge ones have the support and the
-- fraction of the produced sludge "A6".
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('A', 'Taille A');
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('B', 'Taille B');
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('C', 'Taille C');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2V', 'Point physique 2V', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2C', 'Point physique 2C', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2H', 'Point physique 2H', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2R', 'Point physique 2R', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2P', 'Point physique 2P', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2G', 'Point physique 2G', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2S', 'Point physique 2S', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2M', 'Point physique 2M', 3, 'N', 'P', 'E', '3', '23');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2B', 'Point physique 2B', 3, 'N', 'P', 'B', '31', '126');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('2Q', 'Point physique 2Q', 3, 'N', 'P', 'B', '31', '126');

-- The physical localisation of a collection system's points (the
-- collection-system physical point card offers those of TYPE_OUVRAGE 2 and
-- CATEGORIE 'P'; without one no such point can be made). Its code begins with
-- a digit as the plant's physical ones do (the points tab orders physical
-- localisations by their first character); the label is neutral. Its file
-- and support are those of the overflows A1 and R1, so that their formulas
-- may cite the points.
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES ('1', 'Point physique 1', 2, 'N', 'P', 'R', '3', '23');
-- The sludge, by-product and reuse journals of a plant and of its collection
-- system: the destination kinds their entry lines offer, labelled as those
-- lines are captioned (the lists show these labels, and leave out a row
-- whose kind has none), and the natures of the by-products, named as the
-- by-product windows' choices name them.
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('5', 'Unité de traitement de sous-produit (hors STEP)', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('4', 'Station d''assainissement', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('C1', 'Compostage "produit"', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('C2', 'Compostage "Déchet"', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('I', 'Usine d''incinération', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('S', 'Décharge', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('T', 'Transit', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('U', 'Epandage agricole', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('2', 'Valorisation industrielle', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('SH', 'Centre de séchage (hors STEP)', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('MH', 'Unité de méthanisation', 'N');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE, GELE) VALUES ('EF', 'Epandage forestier, esp. verts, terrains sportifs', 'N');
UPDATE L_TYPE_FLUX SET LIBELLE = 'Huile et graisse' WHERE CODE_FLUX = '3';
UPDATE L_TYPE_FLUX SET LIBELLE = 'Sables' WHERE CODE_FLUX = '4';
UPDATE L_TYPE_FLUX SET LIBELLE = 'Refus de dégrillage' WHERE CODE_FLUX = '5';
UPDATE L_TYPE_FLUX SET LIBELLE = 'Matières de curage' WHERE CODE_FLUX = '6';

-- The cells of the compliance report's fields (template "Modele_conformite_1"):
-- each field at its table's parameter anchor moved DX columns and DY rows.
-- Written by reports/templates/make_workbooks.py --sql.
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 0);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('C_REDHIB_S', 0, 1);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 2);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 3);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 5);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_MES_R_EU', 0, 6);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_MES_D_EU', 0, 7);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_TOL_EU', 0, 8);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('NB_MES_RH_EU', 0, 9);
INSERT INTO C_CONFORMITE_T1 (CHAMP, DX, DY) VALUES ('CONF_EU', 0, 10);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 1);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 2);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 3);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 5);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('NB_MES_R_EU', 0, 6);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('MOY_C_CN', 0, 7);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('MOY_R_CN', 0, 8);
INSERT INTO C_CONFORMITE_T2 (CHAMP, DX, DY) VALUES ('CONF_EU', 0, 9);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 2);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX1', 1, 2);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX2', 2, 2);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('ETOU', 0, 3);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 4);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX1', 1, 4);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX2', 2, 4);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('ETOU_F', 0, 5);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('F_MAX_S', 0, 6);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX1', 1, 6);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX2', 2, 6);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_REDHIB_S', 0, 7);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX1', 1, 7);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX2', 2, 7);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 8);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 10);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_HCN', 0, 11);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_R', 0, 12);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_D', 0, 13);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_TOL', 0, 14);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('NB_MES_RH', 0, 15);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('MAX_C', 0, 16);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('MIN_R', 0, 17);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('MAX_F', 0, 18);
INSERT INTO C_CONFORMITE_T3 (CHAMP, DX, DY) VALUES ('CONF', 0, 19);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NOM', 0, 0);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('MICROBIO', 0, 1);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 3);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX1', 1, 3);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX2', 2, 3);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('ETOU', 0, 4);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 5);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX1', 1, 5);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX2', 2, 5);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('ETOU_F', 0, 6);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('F_MAX_S', 0, 7);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX1', 1, 7);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX2', 2, 7);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_REDHIB_S', 0, 8);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX1', 1, 8);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX2', 2, 8);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 9);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 11);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_HCN', 0, 12);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_R', 0, 13);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_D', 0, 14);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_TOL', 0, 15);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('NB_MES_RH', 0, 16);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('MAX_C', 0, 17);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('MIN_R', 0, 18);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('MAX_F', 0, 19);
INSERT INTO C_CONFORMITE_T4 (CHAMP, DX, DY) VALUES ('CONF', 0, 20);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 2);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX1', 1, 2);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX2', 2, 2);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('ETOU', 0, 3);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 4);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX1', 1, 4);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX2', 2, 4);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('ETOU_F', 0, 5);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('F_MAX_S', 0, 6);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX1', 1, 6);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX2', 2, 6);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 7);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 9);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('NB_MES_HCN', 0, 10);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('NB_MES_R', 0, 11);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_C_CG', 0, 12);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_C_EX1', 1, 12);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_C_EX2', 2, 12);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_R_CG', 0, 13);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_R_EX1', 1, 13);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_R_EX2', 2, 13);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_F_CG', 0, 14);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_F_EX1', 1, 14);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MOY_F_EX2', 2, 14);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MAX_C', 0, 15);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MIN_R', 0, 16);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('MAX_F', 0, 17);
INSERT INTO C_CONFORMITE_T5 (CHAMP, DX, DY) VALUES ('CONF', 0, 18);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('NOM', 0, 0);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MICROBIO', 0, 1);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 3);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX1', 1, 3);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX2', 2, 3);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('ETOU', 0, 4);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 5);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX1', 1, 5);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX2', 2, 5);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('ETOU_F', 0, 6);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('F_MAX_S', 0, 7);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX1', 1, 7);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX2', 2, 7);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 8);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 10);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('NB_MES_HCN', 0, 11);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('NB_MES_R', 0, 12);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_C_CG', 0, 13);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_C_EX1', 1, 13);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_C_EX2', 2, 13);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_R_CG', 0, 14);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_R_EX1', 1, 14);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_R_EX2', 2, 14);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_F_CG', 0, 15);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_F_EX1', 1, 15);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MOY_F_EX2', 2, 15);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MAX_C', 0, 16);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MIN_R', 0, 17);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('MAX_F', 0, 18);
INSERT INTO C_CONFORMITE_T6 (CHAMP, DX, DY) VALUES ('CONF', 0, 19);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_MAX_S', 0, 2);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX1', 1, 2);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_MAX_S_EX2', 2, 2);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('ETOU', 0, 3);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN', 0, 4);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX1', 1, 4);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('R_ELIM_MIN_EX2', 2, 4);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('ETOU_F', 0, 5);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('F_MAX_S', 0, 6);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX1', 1, 6);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('F_MAX_S_EX2', 2, 6);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_REDHIB_S', 0, 7);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX1', 1, 7);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('C_REDHIB_S_EX2', 2, 7);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_AN', 0, 8);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_RT', 0, 10);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_HCN', 0, 11);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_R', 0, 12);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_D', 0, 13);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_TOL', 0, 14);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('NB_MES_RH', 0, 15);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('MAX_C', 0, 16);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('MIN_R', 0, 17);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('MAX_F', 0, 18);
INSERT INTO C_CONFORMITE_T7 (CHAMP, DX, DY) VALUES ('CONF', 0, 19);
